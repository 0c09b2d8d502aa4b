#pragma once
// How far the spline's free ends reach into the profile.
//
// The spline has zero curvature at the first and last sample, which the mode
// does not: near the ends the spline bends away from the data. For the
// interpolating spline the effect shrinks by 2 - sqrt(3) = 0.27 per knot;
// smoothing spreads it further, by up to six samples more at 2 % noise on a
// surface guide, whose field is strong at the first sample. Twelve samples in
// from either end the spline follows the data alone: the range of the
// reconstruction keeps that far in, and so does the region whose noise and
// samples set s (smoothing_advice.hpp), when enough samples remain there.

#include <cstdint>

namespace wgindex::advise {

inline constexpr int32_t FREE_END_SAMPLES = 12;

}  // namespace wgindex::advise
