#pragma once
// Test images with a known truth, and the writers that put them in files.
//
// The writers are not the readers under test: libtiff's and libpng's writing
// sides called directly, and ImageMagick's convert from a PGM or PPM the test
// writes byte by byte. A test that needs convert skips, saying so, where it is
// not installed.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wgindex::prepare::testing {

// Row-major samples, `channels` per pixel.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  int32_t channels = 1;
  std::vector<uint16_t> samples;

  uint16_t& at(int32_t x, int32_t y, int32_t c = 0) {
    return samples[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                       static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
  }
};

// A picture whose every pixel is value(x, y), rounded and held within
// 0 ... top.
Picture drawPicture(int32_t width, int32_t height, double top, const std::function<double(int32_t, int32_t)>& value);

// exp(-((t - centre) / w)^2): the stripe's profile across the guide.
double gaussian(double t, double centre, double w);

// How a TIFF stores a picture. Each sample is stored as the picture's value
// times `scale`: unsigned integers of `bits` bits, or IEEE floating point.
struct TiffLayout {
  int32_t bits = 16;
  bool floatingPoint = false;
  double scale = 1.0;
  std::optional<uint16_t> maxSampleValue;
  std::optional<double> sMaxSampleValue;
  uint16_t compression = 1;  // libtiff's COMPRESSION_*: 1 none, 5 LZW, 8 Deflate, 32773 PackBits, ...
  uint16_t predictor = 1;    // 1 none, 2 horizontal differencing, 3 floating point
  uint32_t rowsPerStrip = 8;  // 0: no RowsPerStrip tag, the whole image one strip
  int32_t tileWidth = 0, tileLength = 0;  // tiles instead of strips when both are given
  bool minIsWhite = false;  // the stored value is the top less the light
};
void writeTiff(const std::filesystem::path& file, const Picture& picture, const TiffLayout& layout);

// One page after the other, each in the same layout.
void writeTiffPages(const std::filesystem::path& file, const std::vector<Picture>& pages, const TiffLayout& layout);

// The colour type follows the picture's channels: 1 grayscale, 2 grayscale
// with alpha, 3 RGB, 4 RGBA.
struct PngLayout {
  int32_t bits = 16;
  std::optional<int32_t> significantBits;  // an sBIT chunk
  bool interlaced = false;
};
void writePng(const std::filesystem::path& file, const Picture& picture, const PngLayout& layout);

// Binary PGM (one channel) or PPM (three), big-endian beyond 255.
void writeNetpbm(const std::filesystem::path& file, const Picture& picture, int32_t maxValue);

// ImageMagick's convert on the PATH, if there is one.
std::optional<std::filesystem::path> findConvert();

// Runs convert with the arguments; false, with its standard error in `why`,
// when it fails.
bool runConvert(const std::vector<std::string>& arguments, std::string& why);

}  // namespace wgindex::prepare::testing
