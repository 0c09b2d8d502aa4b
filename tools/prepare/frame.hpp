#pragma once
// A camera frame as one intensity per pixel, row by row.
//
// A Frame opens the page of the source image that the options ask for (the
// first without), keeping its rows where it can (see image_reader.hpp), and
// the dark frame when the options give one, and delivers each row as
// intensities: the grayscale value, or for a colour image whose luminance the
// options ask for, the weighted sum of its red, green and blue as stored (a
// camera's values are linear; no gamma is undone), less the dark frame's
// intensity at the same pixel, in single precision (a 32-bit integer keeps
// its 24 leading bits). An alpha channel is no light and is left out.
// Beside them it gives each pixel's brightest stored channel, before any
// subtraction, which is what saturates.
//
// The dark frame must be taken as the image was: the same size, the same
// samples (bits, integer or floating point, colour, alpha) and the same number
// of pages; the same page is read from it.
//
// Opening throws InputError naming the file for a colour image without a
// luminance option, a dark frame that is not an image or that differs from the
// image in any of the above (saying in what), and whatever the readers refuse;
// rangeTop throws UsageError for a camera-bits option outside 1 to the file's
// bits or given for floating-point samples, and InputError when it contradicts
// the file's own statement of its range.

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
  double level = 0.0;  // infinite when nothing states one (floating point): no sample is then saturated
  RangeTopSource source = RangeTopSource::StorageRange;
  std::optional<double> fileTop;
};

// The saturation level of an image, by the order in prepare_line.hpp.
RangeTop rangeTop(const ImageLayout& layout, const PrepareOptions& options);

struct FrameRow {
  std::span<const float> intensity;
  std::span<const double> brightest;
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
  void reduce(std::span<const double> stored, const ImageLayout& layout, std::vector<float>& into) const;

  PrepareOptions options_;
  SourceKind kind_;
  SourceKind darkKind_ = SourceKind::Tiff;
  std::unique_ptr<ImageReader> image_;
  std::unique_ptr<ImageReader> dark_;
  Luminance luminance_ = Luminance::Refuse;
  std::vector<float> intensity_;
  std::vector<float> darkIntensity_;
  std::vector<double> brightest_;
};

}  // namespace wgindex::prepare
