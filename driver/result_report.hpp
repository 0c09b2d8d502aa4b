#pragma once
// The result table of the fitted Gaussian, with the width given back as a
// length, and the index profile file indy.dat.

#include "driver/run_state.hpp"

namespace wgindex {

void reportResult(const RunState& run);

}  // namespace wgindex
