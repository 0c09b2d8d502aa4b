#pragma once
// The grid on which the program resamples its smoothed profile, reproduced
// value for value from the numbers it will read: the sample positions and the
// count of grid points are the program's own (runfiles/sample_position.hpp,
// countGrid in smoothing/grid_resampling.hpp), and so are the positions of the
// grid points (gridPositions there: x(1) + k·inc formed as a running 32-bit
// sum). The operator's range nn1, nn2
// indexes these points, and the program reconstructs points nn1 + 1 to
// nn2 − 2.

#include <cstdint>
#include <functional>
#include <vector>

namespace wgindex::synth {

// The positions of grid points 1..K (element k − 1); none when the program
// refuses the increment.
std::vector<float> gridPositions(float dx, int32_t npts, float increment);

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
