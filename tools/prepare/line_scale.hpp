#pragma once
// The measured line held against the 32-bit reals that a run stores, before
// it is made into the run's samples (mode_line.hpp): every value a finite
// number, and the line's span, its largest value less its smallest, at most
// runfiles::RUN_REAL_MAX (runfiles/run_range.hpp), so that every sample left
// above the background (at most the span) has a 32-bit value. How faint a
// mode the run can take is judged on the prepared samples, with the run's
// other rules (run_values.hpp).
//
// Throws InputError naming the source, where in it the value lies (the
// line's placeOf) and what to do.

#include "tools/prepare/mode_line.hpp"

namespace wgindex::prepare {

void checkLineScale(const MeasuredLine& line);

}  // namespace wgindex::prepare
