#pragma once
// The smoothing of the measured profile: the smoothing spline through the
// samples for the parameter s, resampled on a grid of increment dx.
//
// Takes samples 1 to npts at increasing positions xPos with values yMeas.
// Leaves the grid in xSmooth, ySmooth (entries the grid does not reach keep
// their values), the increment in dx (the spacing of the smoothed points from
// here on) and M in smoothCount. xPos and yMeas are not changed.
//
// The outcome says why nothing was smoothed: positions that decrease (where:
// the first sample of the pair), an increment whose count of increments lies
// beyond the 32-bit range, or a grid of more than MAX_POINTS points (where: the
// points needed). Equal neighbouring positions divide by zero, as does a zero
// increment (the run's trap ends it). The spline's storage is the caller's.

#include <cstdint>

#include "numeric/one_based_array.hpp"
#include "smoothing/reinsch_spline.hpp"

namespace wgindex {

struct SmoothingOutcome {
  enum class Kind { Smoothed, DecreasingPositions, IncrementsBeyondRange, TooManyGridPoints };
  Kind kind = Kind::Smoothed;
  int32_t where = 0;
};

SmoothingOutcome smoothProfile(int32_t npts, const PointArray& xPos, const PointArray& yMeas,
                               float s, float dx, PointArray& xSmooth, PointArray& ySmooth,
                               float& smoothCount, SmoothingSpline& spline);

}  // namespace wgindex
