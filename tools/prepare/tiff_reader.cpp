// TIFF rows through libtiff. libtiff reports errors by return codes and a
// handler; the handler keeps the text for the exception, so nothing is printed.

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/common/image_library_messages.hpp"
#include "tools/prepare/image_reader.hpp"

namespace wgindex::prepare {
namespace {

// Some of libtiff's messages bypass a file's own handlers.
void silenceLibtiff() {
  // The handlers set here are global to the process, so they are set once however many readers are
  // opened, and from whichever thread comes first.
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

struct CloseTiff {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// How many bytes of pixels a compression can give for each byte it stores,
// at most: so that a strip's or a tile's claim can be held against its
// stored bytes before anything is allocated for it.
struct Expansion {
  int64_t factor;
  const char* beyond;  // what a claim beyond the factor exceeds
  const char* otherwise = "the file is truncated or corrupt";
};

Expansion largestExpansion(uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE: return {1, "more than uncompressed data holds"};
    // A count byte and a value byte repeat the value at most 128 times.
    case COMPRESSION_PACKBITS: return {64, "more than PackBits gives"};
    // A code takes at least 9 bits and names a string of the 4096-entry table,
    // at most 4096 bytes: 4096 * 8 / 9.
    case COMPRESSION_LZW: return {3641, "more than LZW gives"};
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return {DEFLATE_LARGEST_EXPANSION, "more than Deflate gives"};
    // The others, JPEG, ZSTD, LZMA, LERC among them, are held to a stated
    // limit: a camera's noisy frame stays far below it, and only a nearly
    // flat frame in ZSTD, LZMA or LERC could go beyond.
    default:
      return {4096, "more than is allowed for its compression",
              "the file is truncated or corrupt, or, if it is whole, save it with LZW or Deflate"};
  }
}

class TiffReader final : public ImageReader {
 public:
  TiffReader(const std::filesystem::path& file, int32_t page) : file_(file) {
    silenceLibtiff();
    open();
    goToPage(page);
    readLayout();
    readStorage();
    checkStoredData();
    allocateBuffers();
  }

  // Strips and tiles are decoded again whenever they are asked for.
  bool revisitsRows() const override { return true; }

  std::span<const double> row(int32_t y) override {
    const uint8_t* stored = tiled_ ? tiledRow(y) : stripRow(y);
    widen(stored, y);
    return samples_;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const { throw InputError(file_.string() + ": " + what); }

  // A read that libtiff refused: its own words say why.
  [[noreturn]] void failInLibtiff(const std::string& what) const {
    const std::string why = message_.text[0] != '\0' ? " (libtiff: " + std::string(message_.text) + ")" : "";
    fail(what + "; the file is truncated or corrupt" + why);
  }

  std::string pageName() const {
    return layout_.pages > 1 ? " of page " + std::to_string(layout_.page) : "";
  }

  void open() {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // Caps any single allocation inside libtiff, so that a damaged header claiming a huge size
    // ends in an error and not in exhausted memory.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, MAX_BUFFER_BYTES);
    // libtiff keeps this pointer to message_ for as long as the file is open, so the reader must
    // stay where it was built.
    TIFFOpenOptionsSetErrorHandlerExtR(options, tools::keepTiffError, &message_);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tools::dropTiffWarning, nullptr);
    // "m": read, not map: a mapped file would count whole in the resident memory.
    tiff_.reset(TIFFOpenExt(file_.c_str(), "rm", options));
    // The options are needed only during the open. Freeing them before the check covers the
    // failing case as well.
    TIFFOpenOptionsFree(options);
    if (tiff_ == nullptr) failInLibtiff("not a readable TIFF");
  }

  // Pages are counted by following the chain of directories, which libtiff
  // guards against loops; one that cannot be followed ends the count.
  void goToPage(int32_t page) {
    const tdir_t pages = TIFFNumberOfDirectories(tiff_.get());
    layout_.pages = static_cast<int32_t>(std::min<tdir_t>(std::max<tdir_t>(pages, 1), INT32_MAX));
    message_.text[0] = '\0';  // a broken chain's words belong to no later failure
    checkPage(file_, page, layout_.pages);
    layout_.page = page;
    if (page > 0 && TIFFSetDirectory(tiff_.get(), static_cast<tdir_t>(page)) != 1) {
      failInLibtiff("page " + std::to_string(page) + " cannot be read");
    }
  }

  // T must be the exact type libtiff stores for the tag, because the pointer passes through
  // variable arguments where the compiler cannot check it. A tag missing from the file gives
  // libtiff's default, or the fallback if there is none.
  template <class T>
  T field(ttag_t tag, T fallback) const {
    T value = fallback;
    return TIFFGetFieldDefaulted(tiff_.get(), tag, &value) == 1 ? value : fallback;
  }

  void readLayout() {
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff_.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff_.get(), TIFFTAG_IMAGELENGTH, &height);
    checkFrameSize(file_, width, height);
    layout_.width = static_cast<int32_t>(width);
    layout_.height = static_cast<int32_t>(height);
    storedSamples_ = field<uint16_t>(TIFFTAG_SAMPLESPERPIXEL, 1);
    readSampleFormat();
    readColour();
    if (storedSamples_ > 1 && field<uint16_t>(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) != PLANARCONFIG_CONTIG) {
      fail("colour stored in separate planes is not read");
    }
    readStatedTop();
    tiled_ = TIFFIsTiled(tiff_.get()) != 0;
  }

  void readSampleFormat() {
    const auto bits = field<uint16_t>(TIFFTAG_BITSPERSAMPLE, 1);
    const auto format = field<uint16_t>(TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    const std::string depth = std::to_string(bits) + "-bit";
    if (format == SAMPLEFORMAT_IEEEFP) {
      if (bits != 32 && bits != 64) fail(depth + " floating-point samples are not read; give 32 or 64 bits");
      layout_.format = SampleFormat::FloatingPoint;
    } else if (format == SAMPLEFORMAT_UINT) {
      if (bits != 8 && bits != 16 && bits != 32) fail(depth + " samples are not read; give 8, 16 or 32 bits");
    } else if (format == SAMPLEFORMAT_INT) {
      fail("signed integer samples are not read; give unsigned integers or floating point");
    } else {
      fail("sample format " + std::to_string(format) + " is not read; give unsigned integers or floating point");
    }
    storedBits_ = bits;
    layout_.bitsPerSample = bits;
  }

  void readColour() {
    uint16_t photometric = 0;
    if (TIFFGetField(tiff_.get(), TIFFTAG_PHOTOMETRIC, &photometric) != 1) {
      photometric = storedSamples_ >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    }
    layout_.channels = storedSamples_;
    switch (photometric) {
      case PHOTOMETRIC_MINISWHITE:
        if (layout_.format == SampleFormat::FloatingPoint) {
          fail("floating-point samples stored min-is-white are not read: they have no white to invert against");
        }
        inverted_ = true;
        [[fallthrough]];
      case PHOTOMETRIC_MINISBLACK:
        if (storedSamples_ > 2) fail("a grayscale image with " + std::to_string(storedSamples_) + " samples per pixel");
        layout_.colour = storedSamples_ == 1 ? Colour::Gray : Colour::GrayAlpha;
        layout_.alpha = storedSamples_ == 2;
        return;
      case PHOTOMETRIC_RGB:
        if (storedSamples_ < 3 || storedSamples_ > 4) {
          fail("an RGB image with " + std::to_string(storedSamples_) + " samples per pixel");
        }
        layout_.colour = storedSamples_ == 3 ? Colour::Rgb : Colour::Rgba;
        layout_.alpha = storedSamples_ == 4;
        return;
      case PHOTOMETRIC_PALETTE:
        readColourMap();
        return;
      default:
        fail("photometric interpretation " + std::to_string(photometric) +
             " (e.g. CMYK, YCbCr, CIE Lab) is not read; give grayscale, RGB or palette");
    }
  }

  void readColourMap() {
    if (storedSamples_ != 1 || storedBits_ != 8 || layout_.format != SampleFormat::UnsignedInteger) {
      fail("a palette image must hold one 8-bit index per pixel");
    }
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (TIFFGetField(tiff_.get(), TIFFTAG_COLORMAP, &red, &green, &blue) != 1) fail("a palette image without a colour map");
    palette_.resize(3 * 256);
    for (std::size_t i = 0; i < 256; ++i) {
      palette_[3 * i] = red[i];
      palette_[3 * i + 1] = green[i];
      palette_[3 * i + 2] = blue[i];
    }
    layout_.colour = Colour::Palette;
    layout_.channels = 3;
    layout_.bitsPerSample = 16;  // TIFF colour maps hold 16-bit levels
  }

  // The brightest value the source could give, e.g. 4095 for a 12-bit
  // camera: MaxSampleValue (a 16-bit field) for integers, else
  // SMaxSampleValue, in the samples' own format. A palette's indices have
  // none, and a value beyond the storage, or not positive, says nothing.
  void readStatedTop() {
    if (layout_.colour == Colour::Palette) return;
    const bool integers = layout_.format == SampleFormat::UnsignedInteger;
    const double storageTop = integers ? std::ldexp(1.0, storedBits_) - 1.0 : HUGE_VAL;
    uint16_t maxSample = 0;
    if (integers && TIFFGetField(tiff_.get(), TIFFTAG_MAXSAMPLEVALUE, &maxSample) == 1 && maxSample >= 1 &&
        maxSample < storageTop) {
      layout_.statedTop = maxSample;
      layout_.statedBy = RangeTopSource::MaxSampleValueTag;
      return;
    }
    double sMaxSample = 0.0;
    if (TIFFGetField(tiff_.get(), TIFFTAG_SMAXSAMPLEVALUE, &sMaxSample) == 1 && std::isfinite(sMaxSample) &&
        sMaxSample > 0.0 && sMaxSample < storageTop) {
      layout_.statedTop = sMaxSample;
      layout_.statedBy = RangeTopSource::SMaxSampleValueTag;
    }
  }

  int64_t pixelBytes() const { return int64_t{storedSamples_} * (storedBits_ / 8); }
  int64_t storedRowBytes() const { return int64_t{layout_.width} * pixelBytes(); }

  // How the pixels are stored: checked, and nothing yet allocated for them.
  void readStorage() {
    if (tiled_) {
      readTiles();
    } else {
      readStrips();
    }
  }

  void readStrips() {
    if (static_cast<int64_t>(TIFFScanlineSize64(tiff_.get())) != storedRowBytes()) fail("the rows' size does not match the image's layout");
    rowsPerStrip_ = static_cast<int32_t>(
        std::clamp<uint32_t>(field<uint32_t>(TIFFTAG_ROWSPERSTRIP, UINT32_MAX), 1, static_cast<uint32_t>(layout_.height)));
    const int64_t stripBytes = int64_t{rowsPerStrip_} * storedRowBytes();
    if (static_cast<int64_t>(TIFFStripSize64(tiff_.get())) != stripBytes) fail("the strips' size does not match the image's layout");
    if (stripBytes > MAX_BUFFER_BYTES) {
      fail("a strip of " + std::to_string(rowsPerStrip_) + " rows is beyond what is read (" +
           std::to_string(MAX_BUFFER_BYTES) + " bytes); save it with fewer rows per strip");
    }
    striles_ = static_cast<uint32_t>((layout_.height + rowsPerStrip_ - 1) / rowsPerStrip_);
    if (TIFFNumberOfStrips(tiff_.get()) < striles_) fail("its strips do not cover the image");
  }

  void readTiles() {
    uint32_t tileWidth = 0, tileLength = 0;
    TIFFGetField(tiff_.get(), TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff_.get(), TIFFTAG_TILELENGTH, &tileLength);
    if (tileWidth == 0 || tileLength == 0 || tileWidth > MAX_FRAME_SIDE || tileLength > MAX_FRAME_SIDE) {
      fail("tiles of " + std::to_string(tileWidth) + " x " + std::to_string(tileLength) + " pixels");
    }
    tileWidth_ = static_cast<int32_t>(tileWidth);
    tileLength_ = static_cast<int32_t>(tileLength);
    tileBytes_ = int64_t{tileWidth_} * tileLength_ * pixelBytes();
    const int64_t tileRowBytes = int64_t{tileLength_} * ((layout_.width + tileWidth_ - 1) / tileWidth_) * tileWidth_ * pixelBytes();
    if (static_cast<int64_t>(TIFFTileSize64(tiff_.get())) != tileBytes_) fail("the tiles' size does not match the image's layout");
    if (tileBytes_ + tileRowBytes > MAX_BUFFER_BYTES) fail("a row of tiles is beyond what is read");
    striles_ = TIFFNumberOfTiles(tiff_.get());
  }

  void allocateBuffers() {
    samples_.resize(static_cast<std::size_t>(layout_.width) * static_cast<std::size_t>(layout_.channels));
    if (tiled_) tile_.resize(static_cast<std::size_t>(tileBytes_));
    const int32_t rows = tiled_ ? tileLength_ : rowsPerStrip_;
    stored_.resize(static_cast<std::size_t>(int64_t{rows} * storedRowBytes()));
  }

  // What strip or tile k must give: a strip its rows (the last one those
  // left), a tile always its whole extent.
  int64_t decodedBytes(uint32_t k) const {
    if (tiled_) return tileBytes_;
    return int64_t{stripRows(k)} * storedRowBytes();
  }

  int32_t stripRows(uint32_t strip) const {
    return std::min(rowsPerStrip_, layout_.height - static_cast<int32_t>(strip) * rowsPerStrip_);
  }

  std::string placeOf(uint32_t k) const {
    if (tiled_) return "tile " + std::to_string(k);
    const int32_t first = static_cast<int32_t>(k) * rowsPerStrip_;
    return "the strip of rows " + std::to_string(first) + " to " + std::to_string(first + stripRows(k) - 1);
  }

  // Every strip (or tile) that holds rows of the image lies within the file
  // and can give them from its stored bytes: a header that claims more than
  // the file holds is refused before a pixel is decoded.
  void checkStoredData() const {
    const int64_t size = fileBytes(file_);
    const Expansion expansion = largestExpansion(field<uint16_t>(TIFFTAG_COMPRESSION, COMPRESSION_NONE));
    for (uint32_t k = 0; k < striles_; ++k) {
      const auto offset = static_cast<int64_t>(std::min<uint64_t>(TIFFGetStrileOffset(tiff_.get(), k), INT64_MAX));
      const auto bytes = static_cast<int64_t>(std::min<uint64_t>(TIFFGetStrileByteCount(tiff_.get(), k), INT64_MAX));
      if (offset > size || bytes > size - offset) {
        fail(placeOf(k) + pageName() + " lies beyond the end of the file (bytes " + std::to_string(offset) + " to " +
             std::to_string(offset + bytes) + " of " + std::to_string(size) + "); the file is truncated");
      }
      if (decodedBytes(k) > bytes * expansion.factor) {
        fail(placeOf(k) + pageName() + " claims " + std::to_string(decodedBytes(k)) + " bytes of pixels from " +
             std::to_string(bytes) + " stored, " + expansion.beyond + " (" + std::to_string(expansion.factor) +
             " for each byte at most); " + expansion.otherwise);
      }
    }
  }

  const uint8_t* stripRow(int32_t y) {
    const auto strip = static_cast<uint32_t>(y / rowsPerStrip_);
    if (strip != loadedStrip_) loadStrip(strip);
    return stored_.data() + static_cast<std::size_t>(y % rowsPerStrip_) * static_cast<std::size_t>(storedRowBytes());
  }

  void loadStrip(uint32_t strip) {
    loadedStrip_ = UINT32_MAX;  // until it is whole
    const int64_t wanted = decodedBytes(strip);
    if (TIFFReadEncodedStrip(tiff_.get(), strip, stored_.data(), static_cast<tmsize_t>(wanted)) < wanted) {
      failInLibtiff(placeOf(strip) + pageName() + " cannot be read");
    }
    loadedStrip_ = strip;
  }

  // The row of tiles that holds row y, copied into rows of the frame's width.
  const uint8_t* tiledRow(int32_t y) {
    // Integer division rounds down to the first row of the tiles: row 37 with tiles 16 long gives
    // 32. loadedTop_ starts at -1, which no row matches, so the first call loads. Reading
    // downwards then decodes each row of tiles once.
    const int32_t top = y / tileLength_ * tileLength_;
    if (top != loadedTop_) loadTileRow(top);
    return stored_.data() + static_cast<std::size_t>(y - top) * static_cast<std::size_t>(storedRowBytes());
  }

  void loadTileRow(int32_t top) {
    loadedTop_ = -1;  // until it is whole
    const int32_t rows = std::min(tileLength_, layout_.height - top);
    for (int32_t left = 0; left < layout_.width; left += tileWidth_) {
      const uint32_t tile = TIFFComputeTile(tiff_.get(), static_cast<uint32_t>(left), static_cast<uint32_t>(top), 0, 0);
      if (TIFFReadEncodedTile(tiff_.get(), tile, tile_.data(), static_cast<tmsize_t>(tileBytes_)) < tileBytes_) {
        failInLibtiff("the tile at row " + std::to_string(top) + ", column " + std::to_string(left) + pageName() +
                      " cannot be read");
      }
      const int64_t copied = std::min(tileWidth_, layout_.width - left) * pixelBytes();
      for (int32_t r = 0; r < rows; ++r) {
        std::memcpy(stored_.data() + r * storedRowBytes() + left * pixelBytes(),
                    tile_.data() + int64_t{r} * tileWidth_ * pixelBytes(), static_cast<std::size_t>(copied));
      }
    }
    loadedTop_ = top;
  }

  template <class T>
  void widenAs(const uint8_t* stored, std::size_t values) {
    for (std::size_t i = 0; i < values; ++i) {
      T v;
      std::memcpy(&v, stored + i * sizeof(T), sizeof(T));
      samples_[i] = static_cast<double>(v);
    }
  }

  void widen(const uint8_t* stored, int32_t y) {
    const std::size_t values = static_cast<std::size_t>(layout_.width) * storedSamples_;
    if (layout_.colour == Colour::Palette) {
      for (std::size_t i = 0; i < values; ++i) std::copy_n(&palette_[3 * std::size_t{stored[i]}], 3, &samples_[3 * i]);
      return;
    }
    if (layout_.format == SampleFormat::FloatingPoint) {
      if (storedBits_ == 32) widenAs<float>(stored, values);
      if (storedBits_ == 64) widenAs<double>(stored, values);
      checkFinite(y);
      return;
    }
    if (storedBits_ == 8) std::copy_n(stored, values, samples_.begin());
    if (storedBits_ == 16) widenAs<uint16_t>(stored, values);
    if (storedBits_ == 32) widenAs<uint32_t>(stored, values);
    if (inverted_) invertGray();
  }

  // A NaN or an infinity, which some programs write for a masked pixel, would
  // make every sum it enters meaningless.
  void checkFinite(int32_t y) const {
    const auto bad = std::find_if(samples_.begin(), samples_.end(), [](double v) { return !std::isfinite(v); });
    if (bad == samples_.end()) return;
    const auto column = static_cast<std::size_t>(bad - samples_.begin()) / storedSamples_;
    fail("row " + std::to_string(y) + ", column " + std::to_string(column) + pageName() + " holds " +
         (std::isnan(*bad) ? "NaN" : "an infinity") + "; every sample of a frame must be a finite number");
  }

  void invertGray() {
    const double white = std::ldexp(1.0, storedBits_) - 1.0;
    for (std::size_t i = 0; i < samples_.size(); i += static_cast<std::size_t>(storedSamples_)) {
      samples_[i] = white - samples_[i];
    }
  }

  std::filesystem::path file_;
  tools::LibraryMessage message_;
  std::unique_ptr<TIFF, CloseTiff> tiff_;  // after message_, which its handlers write
  uint16_t storedBits_ = 8;
  uint16_t storedSamples_ = 1;
  bool inverted_ = false;
  bool tiled_ = false;
  uint32_t striles_ = 0;  // the strips that hold the image's rows, or its tiles
  int32_t rowsPerStrip_ = 1;
  int64_t tileBytes_ = 0;
  uint32_t loadedStrip_ = UINT32_MAX;
  int32_t tileWidth_ = 0, tileLength_ = 0, loadedTop_ = -1;
  std::vector<double> palette_;
  std::vector<uint8_t> tile_;
  std::vector<uint8_t> stored_;
  std::vector<double> samples_;
};

}  // namespace

std::unique_ptr<ImageReader> openTiff(const std::filesystem::path& file, int32_t page) {
  return std::make_unique<TiffReader>(file, page);
}

}  // namespace wgindex::prepare
