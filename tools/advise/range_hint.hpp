#pragma once
// The range of grid points worth fitting: the continuous stretch around the
// peak of the program's own smoothed amplitude, for the suggested s and
// increment, that is bright enough that the reconstruction is not dominated
// by noise.
//
// The reconstruction divides the curvature by the amplitude, so its noise
// grows as the mode fades: the range keeps to the points whose smoothed
// intensity is at least NOISE_CLEARANCE noise levels (intensity data) or whose
// amplitude is at least NOISE_CLEARANCE amplitude noise levels (field data),
// and at least INTENSITY_FLOOR of the peak either way; and it stays
// freeEndMargin(L, dx) sample spacings inside the measured stretch, clear of
// the spline's free ends, for the smoothing length L the spline will have
// (tools/common/free_end_rule.hpp). It runs outwards from the brightest
// grid point and ends at the first point on either side that is too dark, so
// a bright spike of noise beyond a dark gap never stretches it over samples
// that carry no curvature of the mode.
//
// Accepts a profile from readMeasuredProfile, the s and increment as the
// program will store them (K within MAX_POINTS), the noise estimate and the
// smoothing length.

#include <cstdint>

#include "tools/common/free_end_rule.hpp"
#include "tools/advise/measured_profile.hpp"
#include "tools/common/range_rule.hpp"

namespace wgindex::advise {

using tools::INTENSITY_FLOOR;
using tools::NOISE_CLEARANCE;

struct GridRange {
  int32_t nn1 = 0;  // 0: no stretch of four grid points is bright enough
  int32_t nn2 = 0;
  float x1 = 0.0f;
  float x2 = 0.0f;
};

GridRange brightRange(const MeasuredProfile& profile, float s, float increment, double noise, double smoothingLength);

}  // namespace wgindex::advise
