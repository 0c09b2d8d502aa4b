#pragma once
// The measured profile: npts samples of dfield.dat, each positioned, echoed to
// the console and to dfiel.dat as read, and turned into a field amplitude when
// intensities were measured.

#include "driver/run_state.hpp"

namespace wgindex {

void takeInProfile(RunState& run);

}  // namespace wgindex
