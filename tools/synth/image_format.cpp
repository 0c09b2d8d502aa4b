/*
 * Chooses the image format from the file name alone; the file is neither opened nor required to
 * exist.
 */
#include <algorithm>
#include <cctype>
#include <string>

#include "tools/synth/image_file.hpp"
#include "tools/tool_errors.hpp"

namespace wgindex::synth {

ImageFormat imageFormatOf(const std::filesystem::path& file) {
  std::string suffix = file.extension().string();
  // Lower-casing makes .TIFF match .tiff; the unsigned char parameter keeps negative char values
  // out of std::tolower, which does not accept them.
  std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
  if (suffix == ".tif" || suffix == ".tiff") return ImageFormat::Tiff;
  if (suffix == ".png") return ImageFormat::Png;
  throw tools::UsageError("--image " + file.string() + ": the file's suffix names the format: .tif, .tiff or .png");
}

}  // namespace wgindex::synth
