#pragma once
// The fit's dialogue with the operator: after every 100th pattern move the
// point reached (x( 1)= ... x( 4)=), its misfit and the go-on question, whose
// answer 0 stops the search and any other goes on; at the end the final point,
// its misfit and the count of moves.

#include "driver/run_state.hpp"

namespace wgindex {

void fitRunProfile(RunState& run);

}  // namespace wgindex
