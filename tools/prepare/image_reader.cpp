/*
 * Picks the reader for a file by the kind given, names colour models for messages and refuses
 * frame sizes out of range.
 */
#include "tools/prepare/image_reader.hpp"

namespace wgindex::prepare {

std::unique_ptr<ImageReader> openImage(const std::filesystem::path& file, SourceKind kind, bool keepRows) {
  // keepRows goes to the PNG reader only, as TIFF rows can be read again without being kept.
  if (kind == SourceKind::Tiff) return openTiff(file);
  if (kind == SourceKind::Png) return openPng(file, keepRows);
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

void checkFrameSize(const std::filesystem::path& file, int64_t width, int64_t height) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width < 1 || height < 1) throw InputError(file.string() + ": the image has no pixels (" + size + ")");
  // The sides are tested first, so the product is at most 2^30 and cannot overflow. 32768 x 8192
  // is exactly 2^28 and passes; one more row is refused.
  if (width > MAX_FRAME_SIDE || height > MAX_FRAME_SIDE || width * height > MAX_FRAME_PIXELS) {
    throw InputError(file.string() + ": a frame of " + size + " pixels is beyond what is read (at most " +
                     std::to_string(MAX_FRAME_SIDE) + " on a side and " + std::to_string(MAX_FRAME_PIXELS) +
                     " pixels)");
  }
}

}  // namespace wgindex::prepare
