// A lab camera's frame: 4096 x 4096 pixels of 16 bits (32 MB), a horizontal
// stripe of a guided mode on a dark level with noise, written once to a
// temporary TIFF (uncompressed strips, as scientific cameras write), once to
// a TIFF of LZW-compressed strips of 16 rows (as image programs save them;
// each strip is decoded whole and kept while its rows are read) and to a PNG.
// Measured: prepareLine with its defaults, so both passes (projections, then
// the 51-line band), the band's clipped mean and noise model, the line's
// analysis and crop, also of the stripe tilted by 2.5 degrees (its lines
// shifted to follow it); and the whole of
// wgindex-prepare's work on the TIFF (prepareRun: the line, the advice on its
// run files, xdat, dfield.dat, answers.txt and prepare.json written into a
// fresh directory). Reported beside the time: the process's peak resident
// memory against the frame's size. The frames are written row by row, so the
// writing adds little to that peak.

#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/resource.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tools/prepare/prepare_line.hpp"
#include "tools/prepare/prepared_run.hpp"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t SIDE = 4096;
constexpr double FRAME_MEGABYTES = SIDE * SIDE * 2.0 / (1024.0 * 1024.0);

// Row y of the frame: dark level 800, a mode of peak 40000 and half-width 60
// pixels centred on row 2000, noise of 1 % of the peak.
void drawRow(uint32_t y, std::mt19937& generator, std::vector<uint16_t>& row) {
  std::normal_distribution<float> noise(0.0f, 400.0f);
  const double z = (y - 2000.0) / 60.0;
  const double level = 800.0 + 40000.0 * std::exp(-z * z);
  for (uint16_t& v : row) v = static_cast<uint16_t>(std::clamp(level + noise(generator), 0.0, 65535.0));
}

// The same stripe tilted by 2.5 degrees about column 2048, so that the
// lines are shifted to follow it.
void drawTiltedRow(uint32_t y, std::mt19937& generator, std::vector<uint16_t>& row) {
  std::normal_distribution<float> noise(0.0f, 400.0f);
  const double slope = std::tan(2.5 * 3.14159265358979 / 180.0);
  for (std::size_t x = 0; x < row.size(); ++x) {
    const double z = (y - 2000.0 - slope * (static_cast<double>(x) - 2048.0)) / 60.0;
    row[x] = static_cast<uint16_t>(std::clamp(800.0 + 40000.0 * std::exp(-z * z) + noise(generator), 0.0, 65535.0));
  }
}

using DrawRow = void (*)(uint32_t, std::mt19937&, std::vector<uint16_t>&);

fs::path writeTiffFrame(DrawRow draw = drawRow, const char* name = "wgindex-bench-frame",
                        uint16_t compression = COMPRESSION_NONE) {
  const fs::path file = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(compression) + ".tif");
  TIFF* tiff = TIFFOpen(file.c_str(), "w");
  if (tiff == nullptr) std::abort();
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, SIDE);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, SIDE);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16u);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
  if (compression == COMPRESSION_LZW) TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  std::mt19937 generator(7u);
  std::vector<uint16_t> row(SIDE);
  for (uint32_t y = 0; y < SIDE; ++y) {
    draw(y, generator, row);
    if (TIFFWriteScanline(tiff, row.data(), y, 0) < 0) std::abort();
  }
  TIFFClose(tiff);
  return file;
}

// libpng's errors end the benchmark: nothing to recover.
void abortOnPngError(png_structp, png_const_charp) { std::abort(); }

fs::path writePngFrame() {
  const fs::path file = fs::temp_directory_path() / "wgindex-bench-frame.png";
  std::FILE* stream = std::fopen(file.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, abortOnPngError, nullptr);
  png_infop info = png_create_info_struct(png);
  if (stream == nullptr || info == nullptr) std::abort();
  png_init_io(png, stream);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, SIDE, SIDE, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_swap(png);  // the rows are in this machine's little-endian order
  std::mt19937 generator(7u);
  std::vector<uint16_t> row(SIDE);
  for (uint32_t y = 0; y < SIDE; ++y) {
    drawRow(y, generator, row);
    png_write_row(png, reinterpret_cast<png_const_bytep>(row.data()));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(stream);
  return file;
}

void reportMemory(benchmark::State& state, std::size_t samples) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["samples"] = static_cast<double>(samples);
  state.counters["frame_MB"] = FRAME_MEGABYTES;
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void cutFrame(benchmark::State& state, const fs::path& file) {
  wgindex::prepare::PrepareOptions options;
  options.source = file;
  options.pixelPitch = 0.1;
  std::size_t samples = 0;
  for (auto _ : state) {
    const wgindex::prepare::PreparedLine line = wgindex::prepare::prepareLine(options);
    samples = line.samples.size();
    benchmark::DoNotOptimize(line.samples.data());
  }
  reportMemory(state, samples);
}

void BM_Cut4096SquareTiff16(benchmark::State& state) {
  static const fs::path file = writeTiffFrame();
  cutFrame(state, file);
}
BENCHMARK(BM_Cut4096SquareTiff16)->Unit(benchmark::kMillisecond);

void BM_Cut4096SquareTiff16Lzw(benchmark::State& state) {
  static const fs::path file = writeTiffFrame(drawRow, "wgindex-bench-frame", COMPRESSION_LZW);
  cutFrame(state, file);
}
BENCHMARK(BM_Cut4096SquareTiff16Lzw)->Unit(benchmark::kMillisecond);
void BM_Cut4096SquareTiff16Tilted(benchmark::State& state) {
  static const fs::path file = writeTiffFrame(drawTiltedRow, "wgindex-bench-tilted");
  cutFrame(state, file);
}
BENCHMARK(BM_Cut4096SquareTiff16Tilted)->Unit(benchmark::kMillisecond);

void BM_Cut4096SquarePng16(benchmark::State& state) {
  static const fs::path file = writePngFrame();
  cutFrame(state, file);
}
BENCHMARK(BM_Cut4096SquarePng16)->Unit(benchmark::kMillisecond);

void BM_PrepareRun4096SquareTiff16(benchmark::State& state) {
  static const fs::path file = writeTiffFrame();
  wgindex::prepare::PrepareCommand command;
  command.line.source = file;
  command.line.pixelPitch = 0.1;
  command.lambda = 0.633;
  command.nSub = 2.2;
  command.directory = fs::temp_directory_path() / "wgindex-bench-run";
  std::size_t samples = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(command.directory);
    state.ResumeTiming();
    const wgindex::prepare::PreparedRun run = wgindex::prepare::prepareRun(command);
    samples = run.line.samples.size();
  }
  fs::remove_all(command.directory);
  reportMemory(state, samples);
}
BENCHMARK(BM_PrepareRun4096SquareTiff16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
