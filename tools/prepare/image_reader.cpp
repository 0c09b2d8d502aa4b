/*
 * Picks the reader for an image's format and gives the readers and their callers common checks and
 * wording, with the file's path in each error.
 */
#include "tools/prepare/image_reader.hpp"

#include <system_error>

namespace wgindex::prepare {

std::unique_ptr<ImageReader> openImage(const std::filesystem::path& file, SourceKind kind, bool keepRows,
                                       int32_t page) {
  // keepRows reaches the PNG reader alone, so a caller has to ask the reader's revisitsRows before
  // a second pass.
  if (kind == SourceKind::Tiff) return openTiff(file, page);
  if (kind == SourceKind::Png) return openPng(file, keepRows, page);
  throw InputError(file.string() + " is not an image");
}

std::string colourName(Colour colour) {
  switch (colour) {
    case Colour::Gray: return "grayscale";
    case Colour::GrayAlpha: return "grayscale with alpha";
    case Colour::Rgb: return "RGB";
    case Colour::Rgba: return "RGBA";
    case Colour::Palette: return "palette colour";
  }
  return "unknown";
}

// Gives texts such as "16-bit RGB" or "32-bit floating-point grayscale". checkDarkSamples compares
// them for equality, so layouts that must differ need different texts.
std::string samplesName(const ImageLayout& layout) {
  const std::string format = layout.format == SampleFormat::FloatingPoint ? " floating-point " : " ";
  return std::to_string(layout.bitsPerSample) + "-bit" + format + colourName(layout.colour);
}

void checkFrameSize(const std::filesystem::path& file, int64_t width, int64_t height) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width < 1 || height < 1) throw InputError(file.string() + ": the image has no pixels (" + size + ")");
  // The sides are tested before the product, which is thus formed only from sides within the
  // limit.
  if (width > MAX_FRAME_SIDE || height > MAX_FRAME_SIDE || width * height > MAX_FRAME_PIXELS) {
    throw InputError(file.string() + ": a frame of " + size + " pixels is beyond what is read (at most " +
                     std::to_string(MAX_FRAME_SIDE) + " on a side and " + std::to_string(MAX_FRAME_PIXELS) +
                     " pixels)");
  }
}

// Pages count from 0, so a file of 3 pages takes 0 to 2.
void checkPage(const std::filesystem::path& file, int32_t page, int32_t pages) {
  if (page >= 0 && page < pages) return;
  const std::string held = pages == 1 ? "one page, page 0" : std::to_string(pages) + " pages, 0 to " + std::to_string(pages - 1);
  throw UsageError(file.string() + " holds " + held + "; there is no page " + std::to_string(page) +
                   " (--page counts from 0)");
}

// The overload with an error code does not throw filesystem_error for a missing file, so the
// failure reaches the caller as an InputError.
int64_t fileBytes(const std::filesystem::path& file) {
  std::error_code error;
  const auto bytes = std::filesystem::file_size(file, error);
  if (error) throw InputError(file.string() + ": its size cannot be read: " + error.message());
  return static_cast<int64_t>(bytes);
}

}  // namespace wgindex::prepare
