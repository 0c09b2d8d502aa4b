/*
 * Checks the sample count, then reads, positions and echoes one sample at a time, converting
 * intensities only after the echo; it needs npts and dx from xdat, before the smoothing replaces
 * dx.
 */
#include "driver/profile_intake.hpp"

#include <cstdio>

#include "numeric/floating_point.hpp"
#include "numeric/math_functions.hpp"
#include "runfiles/dialogue.hpp"
#include "runfiles/run_files.hpp"
#include "runfiles/sample_position.hpp"
#include "textio/read_free.hpp"
#include "textio/run_error.hpp"
#include "textio/write_free.hpp"

namespace wgindex {
namespace {

constexpr int CONSOLE = runfiles::CONSOLE_OUTPUT;
constexpr int PROFILE_ECHO = runfiles::PROFILE_ECHO.unit;
constexpr int PROFILE = runfiles::MEASURED_PROFILE.unit;

void refuseOutsideCapacity(int32_t npts) {
  if (npts >= 1 && npts <= MAX_POINTS) return;
  char message[128];
  std::snprintf(message, sizeof message,
                "the point count %d of xdat line 3 is outside 1 to %d", static_cast<int>(npts),
                static_cast<int>(MAX_POINTS));
  refuseRun(message);
}

}  // namespace

void takeInProfile(RunState& run) {
  // Must come first: a count of 0 would skip the loop and still index xPos(0) below.
  refuseOutsideCapacity(run.npts);
  for (int32_t i = 1; i <= run.npts; ++i) {
    readFree(PROFILE, {IoItem::into(run.yMeas(i))});
    run.xPos(i) = runfiles::samplePosition(i, run.dx);
    writeFree(CONSOLE, {IoItem::of(run.xPos(i)), IoItem::of(run.yMeas(i))});
    writeFree(PROFILE_ECHO, {IoItem::of(run.xPos(i)), IoItem::of(run.yMeas(i))});
    // Keeps the reading before its root replaces it: an intensity of 0.25 stays 0.25 here while
    // yMeas becomes 0.5.
    run.yRaw(i) = run.yMeas(i);
    if (runfiles::measuresIntensities(run.dataKind)) run.yMeas(i) = round32(checkedSqrt(run.yRaw(i)));
  }
  // Overwrites the depth from xdat with the sampled span, which is 0 for a single sample.
  run.guideDepth = round32(ext(run.xPos(run.npts)) - run.xPos(1));
}

}  // namespace wgindex
