#pragma once
// Where the tools put the operator's range nn1, nn2: on the grid points where
// the mode is bright enough that the reconstruction, which divides the
// curvature by the field, is not dominated by noise. The generator judges the
// mode's true intensity, the advisor the program's smoothed one; both keep to
// the points at least NOISE_CLEARANCE noise levels and INTENSITY_FLOOR of the
// peak intensity bright. There the amplitude the program takes from an
// intensity I scatters by sigma / (2 I), at most 1/60 of itself.

namespace wgindex::tools {

inline constexpr double NOISE_CLEARANCE = 30.0;
inline constexpr double INTENSITY_FLOOR = 1e-3;

}  // namespace wgindex::tools
