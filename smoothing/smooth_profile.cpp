#include "smoothing/smooth_profile.hpp"

#include "smoothing/grid_resampling.hpp"

namespace wgindex {
namespace {

// The spline is built for increasing positions; a negative spacing gives
// decreasing ones. Equal neighbours are left to the fit, where they divide by
// zero. The first sample of the first decreasing pair, or 0.
int32_t firstDecrease(int32_t npts, const PointArray& xPos) {
  for (int32_t i = 1; i <= npts - 1; ++i) {
    if (xPos(i + 1) < xPos(i)) return i;
  }
  return 0;
}

}  // namespace

SmoothingOutcome smoothProfile(int32_t npts, const PointArray& xPos, const PointArray& yMeas,
                               float s, float dx, PointArray& xSmooth, PointArray& ySmooth,
                               float& smoothCount, SmoothingSpline& spline) {
  using Kind = SmoothingOutcome::Kind;
  if (const int32_t i = firstDecrease(npts, xPos); i != 0) return {Kind::DecreasingPositions, i};
  spline.init(npts, xPos, yMeas, s);
  const GridCount grid = resampleSpline(spline, dx, xSmooth, ySmooth);
  switch (grid.outcome) {
    case GridCount::Outcome::IncrementsBeyondRange: return {Kind::IncrementsBeyondRange, 0};
    case GridCount::Outcome::TooManyPoints: return {Kind::TooManyGridPoints, grid.points};
    case GridCount::Outcome::Fits: break;
  }
  smoothCount = grid.smoothCount;
  return {};
}

}  // namespace wgindex
