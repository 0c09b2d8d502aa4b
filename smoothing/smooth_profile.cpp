#include "smoothing/smooth_profile.hpp"

#include <cstdio>
#include <string_view>

#include "smoothing/grid_resampling.hpp"
#include "smoothing/reinsch_spline.hpp"
#include "textio/format.hpp"
#include "textio/io_item.hpp"
#include "textio/read_free.hpp"
#include "textio/run_error.hpp"
#include "textio/write_formatted.hpp"

namespace wgindex {
namespace {

constexpr int CONSOLE = 6;
constexpr int CONSOLE_INPUT = 5;

constexpr FormatStep PARAMETER_QUESTION[] = {textStep(" the parameter s value")};
constexpr FormatStep INCREMENT_QUESTION[] = {textStep(" the increment of the x coordinate [um]")};

// The smoothing parameter lives for the whole run and starts at zero: an
// answer that is a null value leaves it so.
float s = 0.0f;

// Needed only during the call, but fixed in size and reserved once.
SplineWork work;

// The fit is built for increasing positions; a negative spacing in xdat gives
// decreasing ones, which are refused. Equal neighbours are left to the fit,
// where they divide by zero.
void refuseDecreasingPositions(int32_t npts, const PointArray& xPos) {
  for (int32_t i = 1; i <= npts - 1; ++i) {
    if (xPos(i + 1) < xPos(i)) {
      char message[128];
      const int length = std::snprintf(
          message, sizeof message,
          "the sample positions decrease from sample %d to sample %d; the smoothing needs "
          "increasing positions",
          static_cast<int>(i), static_cast<int>(i + 1));
      refuseRun(std::string_view(message, static_cast<std::size_t>(length)));
    }
  }
}

}  // namespace

void smoothProfile(int32_t& npts, const PointArray& xPos, const PointArray& yMeas,
                   PointArray& xSmooth, PointArray& ySmooth, float& dx, float& smoothCount) {
  writeFormatted(CONSOLE, PARAMETER_QUESTION, {});
  readFree(CONSOLE_INPUT, {IoItem::into(s)});
  writeFormatted(CONSOLE, INCREMENT_QUESTION, {});
  // The answer replaces the spacing from xdat at once.
  readFree(CONSOLE_INPUT, {IoItem::into(dx)});

  refuseDecreasingPositions(npts, xPos);
  fitSmoothingSpline(npts, xPos, yMeas, s, work);
  resampleSpline(npts, xPos, work, dx, xSmooth, ySmooth, smoothCount);
}

}  // namespace wgindex
