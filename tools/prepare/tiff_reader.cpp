// TIFF rows through libtiff. libtiff reports errors by return codes and a
// handler; the handler keeps the text for the exception, so nothing is printed.

#include <tiffio.h>

#include <algorithm>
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

// Delivers a TIFF's rows as 16-bit samples. The constructor settles the layout and sizes every
// buffer. After that, row() fetches the stored bytes from a scanline or from a decoded row of
// tiles, and widen() turns them into samples, applying the palette or the inversion. Members named
// stored describe the file's form, while layout_ describes what the caller receives; for a palette
// image the two differ.
class TiffReader final : public ImageReader {
 public:
  // The order matters: the layout needs an open file, and the buffers need the layout. If a step
  // throws, the members already built are destroyed, which closes the file.
  explicit TiffReader(const std::filesystem::path& file) : file_(file) {
    silenceLibtiff();
    open();
    readLayout();
    allocateBuffers();
  }

  // libtiff finds any strip or tile again.
  bool revisitsRows() const override { return true; }

  // The span looks into samples_, so the next call overwrites what an earlier one returned.
  std::span<const uint16_t> row(int32_t y) override {
    const uint8_t* stored = tiled_ ? tiledRow(y) : scanline(y);
    widen(stored);
    return samples_;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const { throw InputError(file_.string() + ": " + what); }

  // A read that libtiff refused: its own words say why.
  [[noreturn]] void failInLibtiff(const std::string& what) const {
    const std::string why = message_.text[0] != '\0' ? " (libtiff: " + std::string(message_.text) + ")" : "";
    fail(what + "; the file is truncated or corrupt" + why);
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

  // T must be the exact type libtiff stores for the tag, because the pointer passes through
  // variable arguments where the compiler cannot check it. A tag missing from the file gives
  // libtiff's default, or the fallback if there is none.
  template <class T>
  T field(ttag_t tag, T fallback) const {
    T value = fallback;
    return TIFFGetFieldDefaulted(tiff_.get(), tag, &value) == 1 ? value : fallback;
  }

  void readLayout() {
    // A missing tag leaves its zero in place, and checkFrameSize sees the values before they are
    // narrowed to signed integers.
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff_.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff_.get(), TIFFTAG_IMAGELENGTH, &height);
    checkFrameSize(file_, width, height);
    layout_.width = static_cast<int32_t>(width);
    layout_.height = static_cast<int32_t>(height);

    const auto bits = field<uint16_t>(TIFFTAG_BITSPERSAMPLE, 1);
    const auto format = field<uint16_t>(TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    storedSamples_ = field<uint16_t>(TIFFTAG_SAMPLESPERPIXEL, 1);
    if (format == SAMPLEFORMAT_IEEEFP) fail("floating-point samples are not read; give 8- or 16-bit integers");
    if (format != SAMPLEFORMAT_UINT) fail("signed samples are not read; give 8- or 16-bit unsigned integers");
    if (bits != 8 && bits != 16) fail(std::to_string(bits) + "-bit samples are not read; give 8 or 16 bits");
    storedBits_ = bits;
    // Needs storedBits_ and storedSamples_ set above, and must come before the MaxSampleValue
    // test, which looks at the colour it chooses.
    readColour();
    // With one sample per pixel, both planar arrangements store the same bytes, so the tag matters
    // only beyond that.
    if (storedSamples_ > 1 && field<uint16_t>(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) != PLANARCONFIG_CONTIG) {
      fail("colour stored in separate planes is not read");
    }
    // MaxSampleValue: the brightest value the source could give, e.g. 4095
    // for a 12-bit camera; a palette's indices have none, and a value beyond
    // the storage says nothing.
    uint16_t maxSample = 0;
    // TIFFGetField answers only for a tag the file really holds, unlike field(), so a default is
    // not mistaken for a stated top. A tag of 4095 is accepted with 16-bit storage but ignored
    // with 8-bit, where it is not below 256.
    if (TIFFGetField(tiff_.get(), TIFFTAG_MAXSAMPLEVALUE, &maxSample) == 1 && layout_.colour != Colour::Palette &&
        maxSample >= 1 && maxSample < (1u << storedBits_)) {
      layout_.statedTop = maxSample;
      layout_.statedBy = RangeTopSource::MaxSampleValueTag;
    }
    tiled_ = TIFFIsTiled(tiff_.get()) != 0;
  }

  void readColour() {
    uint16_t photometric = 0;
    // Without the tag the kind is inferred from the sample count: three or more are taken as RGB,
    // fewer as grayscale with black at zero.
    if (TIFFGetField(tiff_.get(), TIFFTAG_PHOTOMETRIC, &photometric) != 1) {
      photometric = storedSamples_ >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    }
    // These hold for samples passed on as stored; readColourMap replaces both for a palette.
    layout_.bitsPerSample = storedBits_;
    layout_.channels = storedSamples_;
    switch (photometric) {
      case PHOTOMETRIC_MINISWHITE:
        inverted_ = true;
        [[fallthrough]];
      case PHOTOMETRIC_MINISBLACK:
        // A second sample is taken as alpha, and more than that fits no grayscale layout.
        if (storedSamples_ > 2) fail("a grayscale image with " + std::to_string(storedSamples_) + " samples per pixel");
        layout_.colour = storedSamples_ == 1 ? Colour::Gray : Colour::GrayAlpha;
        return;
      case PHOTOMETRIC_RGB:
        if (storedSamples_ < 3 || storedSamples_ > 4) {
          fail("an RGB image with " + std::to_string(storedSamples_) + " samples per pixel");
        }
        layout_.colour = storedSamples_ == 3 ? Colour::Rgb : Colour::Rgba;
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
    if (storedSamples_ != 1 || storedBits_ != 8) fail("a palette image must hold one 8-bit index per pixel");
    // The three tables belong to libtiff, so their levels are copied. At 8 bits per index each has
    // 256 entries.
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (TIFFGetField(tiff_.get(), TIFFTAG_COLORMAP, &red, &green, &blue) != 1) fail("a palette image without a colour map");
    // Interleaved, so that widen() can copy a pixel's three levels in one go: index 5 finds them
    // at entries 15, 16 and 17.
    palette_.resize(3 * 256);
    for (std::size_t i = 0; i < 256; ++i) {
      palette_[3 * i] = red[i];
      palette_[3 * i + 1] = green[i];
      palette_[3 * i + 2] = blue[i];
    }
    layout_.colour = Colour::Palette;
    // What the caller gets is three 16-bit channels, while storedSamples_ and storedBits_ go on
    // describing the single 8-bit index in the file.
    layout_.channels = 3;
    layout_.bitsPerSample = 16;  // TIFF colour maps hold 16-bit levels
  }

  // The size of a row as the file holds it, without tile padding: 100 RGB pixels of 16 bits take
  // 100 * 3 * 2 = 600 bytes. The product is formed in 64 bits.
  int64_t storedRowBytes() const {
    return int64_t{layout_.width} * storedSamples_ * (storedBits_ / 8);
  }

  void allocateBuffers() {
    samples_.resize(static_cast<std::size_t>(layout_.width) * static_cast<std::size_t>(layout_.channels));
    if (!tiled_) {
      // libtiff writes a whole scanline of its own reckoning into stored_, so a different size
      // would overrun the buffer or leave part of it unfilled.
      if (static_cast<int64_t>(TIFFScanlineSize64(tiff_.get())) != storedRowBytes()) fail("the rows' size does not match the image's layout");
      stored_.resize(static_cast<std::size_t>(storedRowBytes()));
      return;
    }
    uint32_t tileWidth = 0, tileLength = 0;
    TIFFGetField(tiff_.get(), TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff_.get(), TIFFTAG_TILELENGTH, &tileLength);
    // Checked before the sides are cast to signed integers and multiplied, and before tileWidth_
    // and tileLength_ are used as divisors.
    if (tileWidth == 0 || tileLength == 0 || tileWidth > MAX_FRAME_SIDE || tileLength > MAX_FRAME_SIDE) {
      fail("tiles of " + std::to_string(tileWidth) + " x " + std::to_string(tileLength) + " pixels");
    }
    tileWidth_ = static_cast<int32_t>(tileWidth);
    tileLength_ = static_cast<int32_t>(tileLength);
    const int64_t pixelBytes = int64_t{storedSamples_} * (storedBits_ / 8);
    const int64_t tileBytes = int64_t{tileWidth_} * tileLength_ * pixelBytes;
    // The frame's width is rounded up to whole tiles: 100 columns with tiles 16 wide need 7 tiles,
    // or 112 columns.
    const int64_t tileRowBytes = int64_t{tileLength_} * ((layout_.width + tileWidth_ - 1) / tileWidth_) * tileWidth_ * pixelBytes;
    if (static_cast<int64_t>(TIFFTileSize64(tiff_.get())) != tileBytes) fail("the tiles' size does not match the image's layout");
    if (tileBytes + tileRowBytes > MAX_BUFFER_BYTES) fail("a row of tiles is beyond what is read");
    tile_.resize(static_cast<std::size_t>(tileBytes));
    // Room for one row of tiles, cut to the frame's width. This is less than tileRowBytes when the
    // last tile reaches past the right edge.
    stored_.resize(static_cast<std::size_t>(int64_t{tileLength_} * storedRowBytes()));
  }

  const uint8_t* scanline(int32_t y) {
    if (TIFFReadScanline(tiff_.get(), stored_.data(), static_cast<uint32_t>(y), 0) < 0) {
      failInLibtiff("row " + std::to_string(y) + " cannot be read");
    }
    return stored_.data();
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
    const int64_t pixelBytes = int64_t{storedSamples_} * (storedBits_ / 8);
    // The bottom tiles may reach past the frame: at a height of 100 with tiles 16 long, the row of
    // tiles from 96 supplies 4 rows.
    const int32_t rows = std::min(tileLength_, layout_.height - top);
    for (int32_t left = 0; left < layout_.width; left += tileWidth_) {
      const uint32_t tile = TIFFComputeTile(tiff_.get(), static_cast<uint32_t>(left), static_cast<uint32_t>(top), 0, 0);
      if (TIFFReadEncodedTile(tiff_.get(), tile, tile_.data(), static_cast<tmsize_t>(tile_.size())) < 0) {
        failInLibtiff("the tile at row " + std::to_string(top) + ", column " + std::to_string(left) +
                      " cannot be read");
      }
      // Likewise at the right edge, where only the columns inside the frame are copied. Without
      // this limit the padding would spill into the start of the next row.
      const int64_t copied = std::min(tileWidth_, layout_.width - left) * pixelBytes;
      for (int32_t r = 0; r < rows; ++r) {
        // The source advances by the tile's width and the target by the frame's width.
        std::memcpy(stored_.data() + r * storedRowBytes() + left * pixelBytes,
                    tile_.data() + int64_t{r} * tileWidth_ * pixelBytes, static_cast<std::size_t>(copied));
      }
    }
    loadedTop_ = top;
  }

  // Values are widened, not rescaled: an 8-bit 200 stays 200, and layout_.bitsPerSample tells the
  // caller the range.
  void widen(const uint8_t* stored) {
    const std::size_t values = static_cast<std::size_t>(layout_.width) * storedSamples_;
    if (layout_.colour == Colour::Palette) {
      // An 8-bit index is at most 255, so the lookup stays within the 768 palette entries.
      for (std::size_t i = 0; i < values; ++i) std::copy_n(&palette_[3 * std::size_t{stored[i]}], 3, &samples_[3 * i]);
      return;
    }
    if (storedBits_ == 16) {
      // libtiff has already put 16-bit samples into the host's byte order, so the bytes can be
      // copied as they are.
      std::memcpy(samples_.data(), stored, values * sizeof(uint16_t));
    } else {
      std::copy_n(stored, values, samples_.begin());
    }
    if (inverted_) invertGray();
  }

  // Turns stored values into light, so that an 8-bit 55 becomes 200. The step of storedSamples_
  // touches only the first sample of each pixel and leaves alpha as it was.
  void invertGray() {
    const auto white = static_cast<uint16_t>((1u << storedBits_) - 1u);
    for (std::size_t i = 0; i < samples_.size(); i += static_cast<std::size_t>(storedSamples_)) {
      samples_[i] = static_cast<uint16_t>(white - samples_[i]);
    }
  }

  std::filesystem::path file_;
  tools::LibraryMessage message_;
  std::unique_ptr<TIFF, CloseTiff> tiff_;  // after message_, which its handlers write
  uint16_t storedBits_ = 8;
  uint16_t storedSamples_ = 1;
  bool inverted_ = false;
  bool tiled_ = false;
  int32_t tileWidth_ = 0, tileLength_ = 0, loadedTop_ = -1;
  std::vector<uint16_t> palette_;
  std::vector<uint8_t> tile_;
  // The file's bytes for one row, or for one whole row of tiles when the image is tiled.
  std::vector<uint8_t> stored_;
  std::vector<uint16_t> samples_;
};

}  // namespace

std::unique_ptr<ImageReader> openTiff(const std::filesystem::path& file) { return std::make_unique<TiffReader>(file); }

}  // namespace wgindex::prepare
