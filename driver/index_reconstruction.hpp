#pragma once
// The parameter table, the range question, and the index difference of the
// points of the range from the curvature of the smoothed field,
// -(E''/E) / (2 nSub k^2); the reconstruction table splin.dat.

#include "driver/run_state.hpp"

namespace wgindex {

void reconstructIndex(RunState& run);

}  // namespace wgindex
