#pragma once
// The smoothing of the run: the questions for the smoothing parameter s and the
// new increment (which replaces dx at once), then the smoothing spline and its
// grid. A profile or an answer the smoothing cannot take ends the run with a
// line that says why, after both questions.

#include "driver/run_state.hpp"

namespace wgindex {

void smoothRunProfile(RunState& run);

}  // namespace wgindex
