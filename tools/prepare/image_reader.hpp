#pragma once
// An image file read row by row: one page of it, its samples taken as stored.
//
// openImage opens a TIFF (libtiff) or a PNG (libpng), goes to the page asked
// for and reads its layout; row(y) then gives row y's samples, width *
// channels of them, channel after channel for each pixel, as doubles, which
// hold every stored value exactly. TIFF strips are decoded whole
// (TIFFReadEncodedStrip) and the last one kept, so that rows come in any order
// whatever the compression and the rows per strip; tiles are decoded a row of
// tiles at a time. PNG rows are decoded one by one, in order: a reader that
// keeps its rows (keepRows, when the frame fits in MAX_BUFFER_BYTES) gives
// them again from memory, so that a second pass does not decode the file
// again; one that does not can only go forward. An interlaced PNG is decoded
// whole on opening. revisitsRows() says whether a row can be asked for again.
//
// What is read: grayscale and RGB, each with or without alpha (the alpha is
// delivered last and judged by no one: ImageLayout::alpha says it is there),
// and palette (a PNG's transparency then delivered as alpha); from a TIFF, unsigned integers of 8, 16 or 32 bits and IEEE floating
// point of 32 or 64 bits, in strips of any rows or in tiles, with any
// compression libtiff is built with, from any page; from a PNG, 8 or 16 bits.
// Values are taken as stored, never scaled: the analysis needs intensities
// linear in the light, and any scale the writer chose is one.
//
// What the readers undo: byte order; a TIFF stored min-is-white (integers
// only: inverted against the storage's top, so that light is high); a palette
// (delivered as RGB: PNG palettes 8-bit, TIFF colour maps 16-bit). What they
// do not judge: colour. A caller that wants grayscale checks layout().colour.
//
// Before anything is allocated for the pixels, the claimed size is checked
// against MAX_FRAME_SIDE, MAX_FRAME_PIXELS and MAX_BUFFER_BYTES and against
// what the file's bytes can hold: every TIFF strip or tile must lie within
// the file and be able to give its pixels from its stored bytes at its
// compression's largest expansion (largestExpansion in tiff_reader.cpp); a
// PNG's rows, filter bytes included, at most DEFLATE_LARGEST_EXPANSION times
// the file's size. So a file of a few bytes that claims a large frame is
// refused at once, and memory stays within a stated multiple of the file.
//
// Both refuse, with InputError naming the file, what they cannot read: other
// bit depths, signed integers, floating point stored min-is-white, colour
// models other than those above, colour in separate planes, a frame of
// absurd size, a claim the file cannot hold, a floating-point sample that is
// not finite (NaN or infinite, named by its row and column), and any error
// libtiff or libpng reports: a truncated or corrupt file, in the library's own
// words. A page beyond the file's pages is a UsageError naming the file and
// its count.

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
// A TIFF strip, a row of tiles, a PNG's kept rows or a whole interlaced PNG
// may not need more than this.
inline constexpr int64_t MAX_BUFFER_BYTES = int64_t{512} << 20;
// Deflate's longest match, 258 bytes, costs at least two bits (a one-bit
// length code and a one-bit distance code), and a literal at least one:
// no deflate stream gives more than 1032 bytes for each of its own.
inline constexpr int64_t DEFLATE_LARGEST_EXPANSION = 1032;

enum class Colour { Gray, GrayAlpha, Rgb, Rgba, Palette };
enum class SampleFormat { UnsignedInteger, FloatingPoint };

struct ImageLayout {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerSample = 8;  // of the samples delivered: 8, 16 or 32 (integers); 32 or 64 (floating point)
  SampleFormat format = SampleFormat::UnsignedInteger;
  int32_t channels = 1;       // delivered per pixel: 1, 2 (gray, alpha), 3 (RGB) or 4 (RGBA)
  Colour colour = Colour::Gray;  // as the file stores it
  bool alpha = false;            // the last channel delivered is opacity, not light
  std::optional<double> statedTop;  // the brightest value the file says its samples reach
  RangeTopSource statedBy = RangeTopSource::None;
  bool wholeImage = false;
  int32_t page = 0;   // the page read, from 0
  int32_t pages = 1;  // the file's pages (a PNG has one)
};

class ImageReader {
 public:
  virtual ~ImageReader() = default;
  ImageReader(const ImageReader&) = delete;
  ImageReader& operator=(const ImageReader&) = delete;

  const ImageLayout& layout() const { return layout_; }
  virtual bool revisitsRows() const = 0;
  virtual std::span<const double> row(int32_t y) = 0;

 protected:
  ImageReader() = default;
  ImageLayout layout_;
};

std::unique_ptr<ImageReader> openTiff(const std::filesystem::path& file, int32_t page);
std::unique_ptr<ImageReader> openPng(const std::filesystem::path& file, bool keepRows, int32_t page);
std::unique_ptr<ImageReader> openImage(const std::filesystem::path& file, SourceKind kind, bool keepRows,
                                       int32_t page);

// "grayscale", "RGB", ... as a message names the colour model.
std::string colourName(Colour colour);

// "16-bit grayscale", "32-bit floating-point grayscale", ... as a message
// names what a file's samples are.
std::string samplesName(const ImageLayout& layout);

// Refuses a frame of absurd size before anything is allocated for it.
void checkFrameSize(const std::filesystem::path& file, int64_t width, int64_t height);

// Refuses a page outside 0 ... pages - 1.
void checkPage(const std::filesystem::path& file, int32_t page, int32_t pages);

// The file's size in bytes, as the claims of its header are checked against it.
int64_t fileBytes(const std::filesystem::path& file);

}  // namespace wgindex::prepare
