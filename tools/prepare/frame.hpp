#pragma once
// A camera frame as one intensity per pixel, row by row.
//
// A Frame opens the source image, keeping its rows where it can (see
// image_reader.hpp), and the dark frame when the options give one, and
// delivers each row as intensities: the grayscale value, or for a
// colour image whose luminance the options ask for, the weighted sum of its
// red, green and blue as stored (a camera's values are linear; no gamma is
// undone), less the dark frame's intensity at the same pixel. Beside them it
// gives each pixel's brightest stored channel, before any subtraction, which
// is what saturates.
//
// Opening throws InputError naming the file for a colour image without a
// luminance option, a dark frame that is not an image or whose size differs,
// and whatever the readers refuse; rangeTop throws UsageError for a camera-bits
// option outside 1 to the file's bits and InputError when it contradicts the
// file's own statement of its range.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tools/prepare/image_reader.hpp"
#include "tools/prepare/prepare_line.hpp"

namespace wgindex::prepare {

struct RangeTop {
  double level = 0.0;
  RangeTopSource source = RangeTopSource::StorageRange;
  std::optional<double> fileTop;
};

// The saturation level of an image, by the order in prepare_line.hpp.
RangeTop rangeTop(const ImageLayout& layout, const PrepareOptions& options);

struct FrameRow {
  std::span<const float> intensity;
  std::span<const uint16_t> brightest;
};

class Frame {
 public:
  Frame(const PrepareOptions& options, SourceKind kind);

  const ImageLayout& layout() const { return image_->layout(); }
  int32_t width() const { return layout().width; }
  int32_t height() const { return layout().height; }

  // Rows in increasing order of y within a pass.
  FrameRow row(int32_t y);
  // Begins another pass: the files whose rows were not kept are opened again.
  void restart();

 private:
  void reduce(std::span<const uint16_t> stored, const ImageLayout& layout, std::vector<float>& into) const;

  PrepareOptions options_;
  SourceKind kind_;
  SourceKind darkKind_ = SourceKind::Tiff;
  std::unique_ptr<ImageReader> image_;
  std::unique_ptr<ImageReader> dark_;
  Luminance luminance_ = Luminance::Refuse;
  std::vector<float> intensity_;
  std::vector<float> darkIntensity_;
  std::vector<uint16_t> brightest_;
};

}  // namespace wgindex::prepare
