#pragma once
// The grid on which the program resamples its smoothed profile, reproduced value
// for value from the numbers it will read: sample positions x(i) = i·dx as
// 32-bit floats, M whole increments from x(1) to x(npts), K = M − 1 grid points
// at x(1) + k·inc formed as a running 32-bit sum. The operator's range nn1, nn2
// indexes these points, and the program reconstructs points nn1 + 1 to nn2 − 2.

#include <cstdint>
#include <functional>
#include <vector>

namespace wgindex::synth {

// The program holds at most this many smoothed points.
inline constexpr int32_t GRID_CAPACITY = 2000;

// K for the given sample spacing, count and increment (all as the program
// stores them); 0 or less when the increment exceeds the measured stretch.
int32_t gridPointCount(float dx, int32_t npts, float increment);

// The positions of grid points 1..K (element k − 1).
std::vector<float> gridPositions(float dx, int32_t npts, float increment);

// A fifth of the spacing, so that the second differences are taken well inside
// the spline's intervals; when that gives more than GRID_CAPACITY points, the
// smallest increment of three significant digits that does not.
float defaultIncrement(double dx, int32_t npts);

struct Range {
  int32_t nn1 = 0;
  int32_t nn2 = 0;
};

// The grid points whose true intensity (peak 1) is at least `threshold` and
// which lie at least `endMargin` µm inside the measured stretch, from the first
// to the last such point; nn1 = nn2 = 0 when there are none.
Range rangeAbove(const std::vector<float>& positions, float dx, int32_t npts,
                 const std::function<double(double)>& intensity, double threshold, double endMargin);

}  // namespace wgindex::synth
