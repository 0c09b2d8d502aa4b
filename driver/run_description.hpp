#pragma once
// The run description file xdat: thirteen lines, one value each.

#include "driver/run_state.hpp"

namespace wgindex {

// Lines 1 to 5: dx, guideDepth, npts (columns 1 to 4), lambda, nSub.
void readRunHead(RunState& run);
// Lines 6 to 13: the start values and the search steps of the Gaussian.
void readGaussStart(RunState& run);
// Line 8 is the distribution length w; the fit works on the width coefficient
// 1/w^2, and the step of line 12 on the same scale.
void convertWidth(RunState& run);

}  // namespace wgindex
