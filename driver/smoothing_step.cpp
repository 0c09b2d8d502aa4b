#include "driver/smoothing_step.hpp"

#include <cstdio>
#include <string_view>

#include "runfiles/dialogue.hpp"
#include "runfiles/run_files.hpp"
#include "smoothing/smooth_profile.hpp"
#include "textio/read_free.hpp"
#include "textio/run_error.hpp"
#include "textio/write_formatted.hpp"

namespace wgindex {
namespace {

// The smoothing parameter lives for the whole run and starts at zero: an
// answer that is a null value leaves it so.
float s = 0.0f;

// Needed only during the smoothing, but fixed in size and reserved once.
SmoothingSpline spline;

// A profile or an increment the smoothing could not take ends the run, with
// the words of its reason.
void refuseUnsmoothed(const SmoothingOutcome& outcome) {
  using Kind = SmoothingOutcome::Kind;
  const int where = static_cast<int>(outcome.where);
  char message[160];
  int length = 0;
  switch (outcome.kind) {
    case Kind::Smoothed: return;
    case Kind::DecreasingPositions:
      length = std::snprintf(message, sizeof message,
                             "the sample positions decrease from sample %d to sample %d; the "
                             "smoothing needs increasing positions",
                             where, where + 1);
      break;
    case Kind::IncrementsBeyondRange:
      length = std::snprintf(message, sizeof message, "%s",
                             "the increment gives a count of increments beyond the 32-bit range "
                             "-2147483648 to 2147483647");
      break;
    case Kind::TooManyGridPoints:
      length = std::snprintf(message, sizeof message,
                             "the increment needs %d grid points, more than the %d a run holds",
                             where, static_cast<int>(MAX_POINTS));
      break;
  }
  refuseRun(std::string_view(message, static_cast<std::size_t>(length)));
}

}  // namespace

void smoothRunProfile(RunState& run) {
  using namespace runfiles;
  writeFormatted(CONSOLE_OUTPUT, S_QUESTION, {});
  readFree(CONSOLE_INPUT, {IoItem::into(s)});
  writeFormatted(CONSOLE_OUTPUT, INCREMENT_QUESTION, {});
  // The answer replaces the spacing from xdat at once.
  readFree(CONSOLE_INPUT, {IoItem::into(run.dx)});
  refuseUnsmoothed(smoothProfile(run.npts, run.xPos, run.yMeas, s, run.dx, run.xSmooth,
                                 run.ySmooth, run.smoothCount, spline));
}

}  // namespace wgindex
