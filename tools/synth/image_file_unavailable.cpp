// The image writer of a wgindex-synth built without libtiff or libpng.

#include "tools/synth/image_file.hpp"
#include "tools/tool_errors.hpp"

namespace wgindex::synth {

std::unique_ptr<GrayImageWriter> openGrayImage(const std::filesystem::path&, int32_t, int32_t, int32_t, ImageFormat) {
  throw tools::UsageError("this wgindex-synth was built without libtiff and libpng: it writes no images");
}

}  // namespace wgindex::synth
