#pragma once
// One run, from the data-kind question to the closing message.

#include "driver/run_state.hpp"

namespace wgindex {

[[noreturn]] void runSequence(RunState& run);

}  // namespace wgindex
