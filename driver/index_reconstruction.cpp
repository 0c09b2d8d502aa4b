/*
 * Turns the curvature of the smoothed field inside an operator-chosen range into index
 * differences, left in run.deltaN for the fit and the report. The order of steps matters: the
 * range is checked before it indexes an array, negative fields are replaced before they are
 * differenced and divided, and the table comes last, so its smoothed columns show the
 * replacements.
 */
#include "driver/index_reconstruction.hpp"

#include <cstdio>

#include "numeric/floating_point.hpp"
#include "runfiles/dialogue.hpp"
#include "runfiles/reconstruction_rules.hpp"
#include "runfiles/run_files.hpp"
#include "textio/read_free.hpp"
#include "textio/run_error.hpp"
#include "textio/write_formatted.hpp"
#include "textio/write_free.hpp"

namespace wgindex {
namespace {

constexpr int CONSOLE = runfiles::CONSOLE_OUTPUT;
constexpr int CONSOLE_INPUT = runfiles::CONSOLE_INPUT;
constexpr int RECONSTRUCTION_TABLE = runfiles::RECONSTRUCTION_TABLE.unit;

using runfiles::FIELD_THRESHOLD;
using runfiles::NEGATIVE_FIELD_REPLACEMENT;
using runfiles::RECORD_INDEX_SCALE;

void writeParameterTable(const RunState& run) {
  for (std::string_view heading : runfiles::PARAMETER_HEADING) writeFree(CONSOLE, {IoItem::of(heading)});
  writeFormatted(CONSOLE, runfiles::PARAMETER_LINE,
                 {IoItem::of(run.dx), IoItem::of(run.guideDepth), IoItem::of(run.lambda),
                  IoItem::of(run.nSub)});
  writeFormatted(CONSOLE, runfiles::FITTING_TITLE, {});
  writeFormatted(CONSOLE, runfiles::RANGE_QUESTION, {});
}

// The range indexes the smoothed profile; the listing, the second difference,
// the fit and the report reach every point between nn1 and nn2.
void refuseRangeOutsideCapacity(int32_t nn1, int32_t nn2) {
  // Each bound is checked by itself, so a reversed range such as 10 and 5 passes; the loops over
  // the range then make no pass.
  const auto inside = [](int32_t k) { return k >= 1 && k <= MAX_POINTS; };
  if (inside(nn1) && inside(nn2)) return;
  char message[160];
  std::snprintf(message, sizeof message,
                "the range nn1 = %d, nn2 = %d reaches outside the points 1 to %d",
                static_cast<int>(nn1), static_cast<int>(nn2), static_cast<int>(MAX_POINTS));
  refuseRun(message);
}

// The value is listed before it is replaced, so the console shows the negative number while all
// later steps see the replacement. Points outside the range keep their sign.
void listAndReplaceNegatives(RunState& run) {
  for (int32_t i = run.nn1; i <= run.nn2; ++i) {
    writeFree(CONSOLE, {IoItem::of(run.ySmooth(i))});
    if (run.ySmooth(i) < 0.0f) run.ySmooth(i) = NEGATIVE_FIELD_REPLACEMENT;
  }
}

void reconstructRange(RunState& run) {
  const float indexScale = round32(ext(run.nSub) * run.waveNumber * run.waveNumber * 2.0L);
  // The difference at i needs both neighbours. A range of 1 to 10 computes points 2 to 8; deltaN
  // at 1, 9 and 10 keeps what it held, and a range of fewer than four points computes nothing.
  for (int32_t i = run.nn1 + 1; i <= run.nn2 - 2; ++i) {
    // The second difference is stored before it is divided: the division uses
    // its 32-bit value.
    const long double secondDifference =
        ((ext(run.ySmooth(i - 1)) - 2.0L * run.ySmooth(i)) + run.ySmooth(i + 1)) / run.dx /
        run.dx;
    run.deltaN(i) = round32(secondDifference);
    // A point below the threshold is not divided by its tiny field: deltaN keeps the plain second
    // difference and the point is not listed.
    if (run.ySmooth(i) < FIELD_THRESHOLD) continue;
    // The minus sign makes a field that curves downwards give a higher index: a second difference
    // of -0.1, a field of 0.5 and a scale of 100 give 0.002.
    run.deltaN(i) = round32(-((ext(run.deltaN(i)) / run.ySmooth(i)) / indexScale));
    writeFree(CONSOLE, {IoItem::of(run.xSmooth(i)), IoItem::of(round32(ext(run.deltaN(i)) * RECORD_INDEX_SCALE)),
                        IoItem::of(run.ySmooth(i))});
  }
}

void writeReconstructionTable(const RunState& run) {
  // Covers all npts points, whatever range was chosen. The last column squares the smoothed field,
  // which makes it comparable with yRaw when intensities were measured.
  for (int32_t i = 1; i <= run.npts; ++i) {
    writeFormatted(RECONSTRUCTION_TABLE, runfiles::RECONSTRUCTION_TABLE_LINE,
                   {IoItem::of(run.xSmooth(i)), IoItem::of(run.yMeas(i)), IoItem::of(run.ySmooth(i)),
                    IoItem::of(run.yRaw(i)), IoItem::of(round32(ext(run.ySmooth(i)) * run.ySmooth(i)))});
  }
}

}  // namespace

void reconstructIndex(RunState& run) {
  writeParameterTable(run);
  readFree(CONSOLE_INPUT, {IoItem::into(run.nn1)});
  readFree(CONSOLE_INPUT, {IoItem::into(run.nn2)});
  refuseRangeOutsideCapacity(run.nn1, run.nn2);
  listAndReplaceNegatives(run);
  reconstructRange(run);
  writeReconstructionTable(run);
}

}  // namespace wgindex
