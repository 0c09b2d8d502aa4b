#include "driver/command_line.hpp"
#include "driver/run_sequence.hpp"
#include "numeric/floating_point.hpp"
#include "numeric/run_exit.hpp"
#include "textio/unit.hpp"

namespace {

// The one run state, reserved for the whole run and zero at the start.
wgindex::RunState run;

}  // namespace

int main(int argc, char** argv) {
  wgindex::openClosedStandardChannels();
  if (const int status = wgindex::answerCommandLine(argc, argv); status >= 0) return status;
  wgindex::catchEndingSignals();
  wgindex::enableFloatingPointTraps();
  wgindex::runSequence(run);
}
