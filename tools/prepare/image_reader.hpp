#pragma once
// An image file read row by row, as its samples are stored, widened to 16 bits.
//
// openImage opens a TIFF (libtiff) or a PNG (libpng) and reads its layout;
// row(y) then gives row y's samples, width * channels of them, channel after
// channel for each pixel. TIFF strips are read by scanline, tiles a row of
// tiles at a time, in any order. PNG rows are decoded one by one, in order:
// a reader that keeps its rows (keepRows, when the frame fits in
// MAX_BUFFER_BYTES) gives them again from memory, so that a second pass does
// not decode the file again; one that does not can only go forward. An
// interlaced PNG is decoded whole on opening. revisitsRows() says whether a
// row can be asked for again.
//
// What the readers already undo: byte order, 8-bit samples (widened, values
// unchanged), a TIFF stored min-is-white (inverted, so that light is high), a
// palette (delivered as RGB: PNG palettes 8-bit, TIFF colour maps 16-bit).
// What they do not judge: colour. A caller that wants grayscale checks
// layout().colour.
//
// Both refuse, with InputError naming the file, what they cannot read: bit
// depths other than 8 and 16, signed or floating-point samples, colour models
// other than grayscale, RGB and palette (with or without alpha), RGB in
// separate planes, a frame wider or taller than MAX_FRAME_SIDE or of more than
// MAX_FRAME_PIXELS pixels (refused before anything is allocated), and any
// error libtiff or libpng reports: a truncated or corrupt file, in the
// library's own words.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "tools/prepare/prepare_line.hpp"

namespace wgindex::prepare {

inline constexpr int32_t MAX_FRAME_SIDE = 32768;
inline constexpr int64_t MAX_FRAME_PIXELS = int64_t{1} << 28;
// A TIFF tile row or a whole interlaced PNG may not need more than this.
inline constexpr int64_t MAX_BUFFER_BYTES = int64_t{512} << 20;

enum class Colour { Gray, GrayAlpha, Rgb, Rgba, Palette };

struct ImageLayout {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerSample = 8;  // of the samples delivered: 8 or 16
  int32_t channels = 1;       // delivered per pixel: 1, 2 (gray, alpha), 3 (RGB) or 4 (RGBA)
  Colour colour = Colour::Gray;  // as the file stores it
  std::optional<double> statedTop;  // the brightest value the file says its samples reach
  RangeTopSource statedBy = RangeTopSource::None;
  bool wholeImage = false;
};

class ImageReader {
 public:
  virtual ~ImageReader() = default;
  ImageReader(const ImageReader&) = delete;
  ImageReader& operator=(const ImageReader&) = delete;

  const ImageLayout& layout() const { return layout_; }
  virtual bool revisitsRows() const = 0;
  virtual std::span<const uint16_t> row(int32_t y) = 0;

 protected:
  ImageReader() = default;
  ImageLayout layout_;
};

std::unique_ptr<ImageReader> openTiff(const std::filesystem::path& file);
std::unique_ptr<ImageReader> openPng(const std::filesystem::path& file, bool keepRows);
std::unique_ptr<ImageReader> openImage(const std::filesystem::path& file, SourceKind kind, bool keepRows);

// "grayscale", "RGB", ... as a message names the colour model.
std::string colourName(Colour colour);

// Refuses a frame of absurd size before anything is allocated for it.
void checkFrameSize(const std::filesystem::path& file, int64_t width, int64_t height);

}  // namespace wgindex::prepare
