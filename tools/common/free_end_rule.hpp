#pragma once
// How far the smoothing spline's free ends reach into the profile: the one
// rule for every tool that keeps a range or a region clear of them.
//
// The spline has zero curvature at the first and last sample, which the mode
// does not: near the ends the spline bends away from the data. Where the
// field is strong at an end (a guide under air, its index highest at the
// surface), the reconstruction there starts at about 0 instead of the index
// difference and recovers over a stretch that the smoothing sets: measured on
// surface guides of w 3 to 8 um at 0.1 and 0.2 um spacing and 0.1 to 1 %
// noise with the advisor's s (tools/refit/eval/free_end_reach.sh), its mean
// error falls within the noise's scatter, or gives way to the smoothing's own
// bias of the interior, after 2.5 to 3.6 smoothing lengths L = (p dx)^(1/4),
// whatever the spacing (10 to 16 samples at 0.2 um, 21 to 33 at 0.1 um).
// freeEndMargin keeps FREE_END_REACH smoothing lengths, the most measured,
// and never fewer than INTERPOLATING_END_SAMPLES: for the interpolating
// spline the effect shrinks by 2 - sqrt(3) = 0.27 per knot, to below 4e-4 of
// itself after six.
//
// Where the smoothing length is not known (the advisor's region, which sets
// s and so L; the generator's default range, whose s is not the advisor's),
// FREE_END_SAMPLES stands for it: 3.6 L at 0.2 um spacing for the L of
// 0.65 um that the advisor's s gives on the finest of those guides.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace wgindex::tools {

inline constexpr double FREE_END_REACH = 3.6;  // smoothing lengths
inline constexpr int32_t INTERPOLATING_END_SAMPLES = 6;
inline constexpr int32_t FREE_END_SAMPLES = 12;

// Sample spacings to keep clear of a free end, for a spline of smoothing
// length L [um] on samples dx [um] apart.
inline int32_t freeEndMargin(double smoothingLength, double dx) {
  const double reach = std::ceil(FREE_END_REACH * smoothingLength / dx);
  return reach > INTERPOLATING_END_SAMPLES ? static_cast<int32_t>(std::min(reach, 1.0e6)) : INTERPOLATING_END_SAMPLES;
}

}  // namespace wgindex::tools
