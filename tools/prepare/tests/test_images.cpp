/*
 * Draws pictures from a function of the pixel's position and stores them as TIFF, PNG or binary
 * PGM and PPM, and finds and runs ImageMagick's convert. A Picture holds 16-bit samples whatever
 * the file's depth; the layout passed with it decides how they are packed. For TIFF, each page
 * gets its tags first and then its tiles or rows, both packed sample by sample through one helper.
 * For PNG, all rows are laid out in memory before libpng is entered, because its errors jump out
 * of the call. The image writers report failure by throwing, while running convert returns false
 * with a reason.
 */
#include "tools/prepare/tests/test_images.hpp"

#include <png.h>
#include <setjmp.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include "tests/support/run_program.hpp"

namespace wgindex::prepare::testing {

// Values are rounded first and clamped second, so 255.4 under a top of 255 gives 255 and negative
// values give 0. `top` must not exceed 65535, the most a sample can hold.
Picture drawPicture(int32_t width, int32_t height, double top, const std::function<double(int32_t, int32_t)>& value) {
  Picture p{width, height, 1, std::vector<uint16_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height))};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      p.at(x, y) = static_cast<uint16_t>(std::clamp(std::round(value(x, y)), 0.0, top));
    }
  }
  return p;
}

// `w` is the distance at which the profile falls to 1/e, about 0.37, and not a standard deviation.
double gaussian(double t, double centre, double w) {
  const double z = (t - centre) / w;
  return std::exp(-z * z);
}

namespace {

// The picture's sample i as the layout stores it, in this machine's byte order.
void packSample(const Picture& picture, const TiffLayout& layout, std::size_t i, uint8_t* into) {
  const double light = picture.samples[i] * layout.scale;
  // For white at zero the light is taken from the largest value of the depth: at 8 bits, light 200
  // is stored as 55. The result must fit the stored type, since the casts below do not clamp.
  const double v = layout.minIsWhite ? std::ldexp(1.0, layout.bits) - 1.0 - light : light;
  // Copies the bytes of whatever type it is handed, so the cast at each call sets how many are
  // written. memcpy is used because `into` points into a byte buffer.
  const auto put = [into](auto stored) { std::memcpy(into, &stored, sizeof stored); };
  if (layout.floatingPoint) {
    if (layout.bits == 32) put(static_cast<float>(v));
    if (layout.bits == 64) put(v);
    return;
  }
  if (layout.bits == 8) put(static_cast<uint8_t>(v));
  if (layout.bits == 16) put(static_cast<uint16_t>(v));
  if (layout.bits == 32) put(static_cast<uint32_t>(v));
}

// Has to run before a page's first tile or row, as libtiff fixes the layout once image data is
// being written, and again for each page, as every directory has its own tags.
void writeTags(TIFF* tiff, const Picture& picture, const TiffLayout& layout) {
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(picture.width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(picture.height));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(layout.bits));
  TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, layout.floatingPoint ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(picture.channels));
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  const uint16_t photometric = picture.channels >= 3 ? PHOTOMETRIC_RGB
                               : layout.minIsWhite   ? PHOTOMETRIC_MINISWHITE
                                                     : PHOTOMETRIC_MINISBLACK;
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
  // Two and four channels have one sample more than gray or RGB needs; the tag declares it as
  // alpha that has not been multiplied into the colours.
  if (picture.channels == 2 || picture.channels == 4) {
    const uint16_t alpha[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, alpha);
  }
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
  // Must follow the compression: libtiff knows the predictor tag only after a codec that uses it,
  // such as LZW or Deflate, has been chosen.
  if (layout.predictor != 1) TIFFSetField(tiff, TIFFTAG_PREDICTOR, layout.predictor);
  if (layout.maxSampleValue) TIFFSetField(tiff, TIFFTAG_MAXSAMPLEVALUE, *layout.maxSampleValue);
  if (layout.sMaxSampleValue) TIFFSetField(tiff, TIFFTAG_SMAXSAMPLEVALUE, *layout.sMaxSampleValue);
}

// Tiles are filled from the picture where it has pixels and with zeros beyond.
void writeTiles(TIFF* tiff, const Picture& picture, const TiffLayout& layout) {
  const auto tileWidth = static_cast<uint32_t>(layout.tileWidth), tileLength = static_cast<uint32_t>(layout.tileLength);
  TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tileWidth);
  TIFFSetField(tiff, TIFFTAG_TILELENGTH, tileLength);
  const auto width = static_cast<uint32_t>(picture.width), height = static_cast<uint32_t>(picture.height);
  const std::size_t channels = static_cast<std::size_t>(picture.channels), bytes = static_cast<std::size_t>(layout.bits / 8);
  std::vector<uint8_t> tile(tileWidth * tileLength * channels * bytes);
  // Steps by whole tiles, so the last ones may reach past the picture. A width of 60 in tiles of
  // 16 starts them at 0, 16, 32 and 48, and the last has four columns of zeros.
  for (uint32_t top = 0; top < height; top += tileLength) {
    for (uint32_t left = 0; left < width; left += tileWidth) {
      // The buffer is shared by all tiles; without clearing it, an edge tile would keep the
      // previous tile's samples beyond the picture.
      std::fill(tile.begin(), tile.end(), 0);
      for (uint32_t r = 0; r < tileLength && top + r < height; ++r) {
        for (uint32_t c = 0; c < tileWidth && left + c < width; ++c) {
          for (std::size_t k = 0; k < channels; ++k) {
            // The first index counts along the picture's rows and the second along the tile's, so
            // the two differ in their row length; only the second is scaled to bytes.
            packSample(picture, layout, ((top + r) * width + left + c) * channels + k,
                       &tile[((r * tileWidth + c) * channels + k) * bytes]);
          }
        }
      }
      if (TIFFWriteTile(tiff, tile.data(), left, top, 0, 0) < 0) throw std::runtime_error("libtiff could not write a tile");
    }
  }
}

void writeRows(TIFF* tiff, const Picture& picture, const TiffLayout& layout) {
  if (layout.rowsPerStrip > 0) TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.rowsPerStrip);
  const std::size_t rowValues = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.channels);
  const std::size_t bytes = static_cast<std::size_t>(layout.bits / 8);
  std::vector<uint8_t> row(rowValues * bytes);
  // Rows go out from top to bottom, the order libtiff needs for compressed strips.
  for (int32_t y = 0; y < picture.height; ++y) {
    for (std::size_t i = 0; i < rowValues; ++i) packSample(picture, layout, static_cast<std::size_t>(y) * rowValues + i, &row[i * bytes]);
    if (TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) < 0) {
      throw std::runtime_error("libtiff could not write row " + std::to_string(y));
    }
  }
}

}  // namespace

void writeTiffPages(const std::filesystem::path& file, const std::vector<Picture>& pages, const TiffLayout& layout) {
  TIFF* tiff = TIFFOpen(file.c_str(), "w");
  if (tiff == nullptr) throw std::runtime_error("cannot write " + file.string());
  for (const Picture& picture : pages) {
    writeTags(tiff, picture, layout);
    if (layout.tileWidth > 0 && layout.tileLength > 0) {
      writeTiles(tiff, picture, layout);
    } else {
      writeRows(tiff, picture, layout);
    }
    // Closes this page's directory so that the next page's tags start a new one. A single page
    // needs no such call, since TIFFClose writes its directory.
    if (pages.size() > 1) TIFFWriteDirectory(tiff);
  }
  TIFFClose(tiff);
}

void writeTiff(const std::filesystem::path& file, const Picture& picture, const TiffLayout& layout) {
  writeTiffPages(file, {picture}, layout);
}

namespace {

// libpng's writing side reports errors by longjmp, to the setjmp in
// writePngRows, whose frame holds nothing with a destructor after it.
bool writePngRows(std::FILE* stream, const Picture& picture, const PngLayout& layout, png_bytepp rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) return false;
  // setjmp returns 0 when first called and nonzero when libpng jumps back here. `png` and `info`
  // are set before it and left alone until they are destroyed, so both are still valid on that
  // second return.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, stream);
  const int types[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
  // Indexed by channels less one, so the picture must have 1 to 4 channels.
  const int type = types[picture.channels - 1];
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height),
               layout.bits, type, layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (layout.significantBits) {
    png_color_8 significant{};
    significant.gray = significant.red = significant.green = significant.blue =
        static_cast<png_byte>(*layout.significantBits);
    // Has to come before png_write_info, which writes the chunks that precede the image data.
    png_set_sBIT(png, info, &significant);
  }
  png_write_info(png, info);
  // Takes the whole image at once and makes the seven Adam7 passes itself when the layout is
  // interlaced.
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void writePng(const std::filesystem::path& file, const Picture& picture, const PngLayout& layout) {
  const std::size_t rowValues = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.channels);
  const std::size_t bytes = static_cast<std::size_t>(layout.bits / 8);
  std::vector<png_byte> data(rowValues * bytes * static_cast<std::size_t>(picture.height));
  for (std::size_t i = 0; i < picture.samples.size(); ++i) {
    const uint16_t v = picture.samples[i];
    if (bytes == 1) {
      data[i] = static_cast<png_byte>(v);
    } else {  // PNG is big-endian
      // The high byte goes first: 4095 is stored as 0F FF.
      data[2 * i] = static_cast<png_byte>(v >> 8);
      data[2 * i + 1] = static_cast<png_byte>(v & 0xFF);
    }
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height));
  // These pointers lead into `data`, which must not be resized from here on.
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = &data[y * rowValues * bytes];
  std::FILE* stream = std::fopen(file.c_str(), "wb");
  if (stream == nullptr) throw std::runtime_error("cannot write " + file.string());
  const bool written = writePngRows(stream, picture, layout, rows.data());
  // Closed before the result is looked at, so the stream is released on failure too.
  std::fclose(stream);
  if (!written) throw std::runtime_error("libpng could not write " + file.string());
}

void writeNetpbm(const std::filesystem::path& file, const Picture& picture, int32_t maxValue) {
  std::ostringstream bytes;
  bytes << (picture.channels == 3 ? "P6" : "P5") << "\n" << picture.width << " " << picture.height << "\n"
        << maxValue << "\n";
  for (const uint16_t v : picture.samples) {
    // A maximum above 255 makes every sample two bytes, the high one first; the header's maxValue
    // tells a reader which of the two it is.
    if (maxValue > 255) bytes.put(static_cast<char>(v >> 8));
    bytes.put(static_cast<char>(v & 0xFF));
  }
  wgindex::testing::writeFile(file, bytes.str());
}

// Directories are tried in PATH's order and the first executable match wins. An unset PATH reads
// as an empty list and gives nullopt.
std::optional<std::filesystem::path> findConvert() {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path != nullptr ? path : "");
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(directory) / "convert";
    // An empty entry is skipped; joined with the name, it would look in the current directory.
    if (!directory.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

bool runConvert(const std::vector<std::string>& arguments, std::string& why) {
  const std::optional<std::filesystem::path> convert = findConvert();
  if (!convert) {
    why = "convert is not installed";
    return false;
  }
  std::vector<std::string> argv{convert->string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const wgindex::testing::ProgramResult result =
      wgindex::testing::runCommand(std::filesystem::temp_directory_path(), "", argv);
  // Set on success as well, so `why` may hold convert's warnings; only the return value tells
  // whether it failed.
  why = result.err;
  return result.status == 0;
}

}  // namespace wgindex::prepare::testing
