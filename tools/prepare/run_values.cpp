/*
 * Checks the values derived from the command and the source, and words each refusal for whoever
 * can mend it. The range rules return an optional fault; refuseFault and checkPeak turn one into
 * an exception, and an empty one lets the checks go on. Spacing faults meet in refuseSpacing,
 * which blames the command's options if a pitch was given and the source's lines otherwise.
 */
#include "tools/prepare/run_values.hpp"

#include <algorithm>
#include <cmath>

#include "runfiles/run_range.hpp"
#include "tools/common/free_end_rule.hpp"
#include "tools/common/number_text.hpp"
#include "tools/prepare/mode_line.hpp"
#include "tools/prepare/run_setup.hpp"

namespace wgindex::prepare {
namespace {

using runfiles::RangeFault;
using tools::shownNumber;

bool isTable(const PreparedLine& line) { return line.record.sourceFacts.kind == SourceKind::Table; }

// The run's spacing comes from the pitch given, or else from a table's
// positions: the command is at fault for the one, the source for the other.
bool spacingFromPitch(const PrepareCommand& command) { return command.line.pixelPitch.has_value(); }

// Where the pitch comes from: "--pixel 3.45 and --magnification 40".
std::string pitchOptions(const PrepareCommand& c) {
  // Both callers have already ruled out a missing pitch, so the 0.0 does not reach a message. A
  // magnification of 1 is left out of the text.
  std::string text = "--pixel " + shownNumber(c.line.pixelPitch.value_or(0.0));
  if (c.line.magnification != 1.0) text += " and --magnification " + shownNumber(c.line.magnification);
  return text;
}

// The source's lines that the run's samples come from: "scan.csv (line 9 to
// line 113)".
std::string keptLines(const PreparedLine& line) {
  // The crop's ends are places in the source line, counted before binning, so the message points
  // at lines the user can find.
  const PositionFacts& p = line.record.positions;
  return line.record.source.string() + " (" + line.placeOf(p.cropFirst) + " to " + line.placeOf(p.cropLast) + ")";
}

// what: what is wrong with the spacing; alsoLambda: the wavelength was part
// of the rule.
[[noreturn]] void refuseSpacing(const PrepareCommand& command, const PreparedLine& line, const std::string& what,
                                bool alsoLambda) {
  const std::string lambda = alsoLambda ? " and --lambda" : "";
  // Without a pitch the spacing came from the table's positions, so the fault is the source's and
  // the error an InputError.
  if (!spacingFromPitch(command))
    throw InputError(keptLines(line) + ": " + what + "; give the positions" + lambda + " in um");
  throw UsageError(pitchOptions(command) + ": " + what + "; give the pixel pitch" + lambda +
                   " in um (the pitch on the camera with --magnification)");
}

// Gives the pitch, the binning and the resulting dx together, since the user knows the pitch but
// the rule is broken by dx.
std::string spacingText(const PrepareCommand& command, const PreparedLine& line) {
  const PositionFacts& p = line.record.positions;
  return std::string("the run's spacing, the ") +
         (spacingFromPitch(command) ? "object-plane pitch " : "positions' step ") + shownNumber(p.pitch) +
         " um binned by " + std::to_string(p.binFactor) + ", " + shownNumber(p.dx) + " um";
}

void checkSpacing(const PrepareCommand& command, const PreparedLine& line) {
  const double dx = line.record.positions.dx;
  // The comparison is also false for a NaN, so that is refused along with zero and negative
  // spacings.
  if (dx > 0.0 && runfiles::holdsAsRunReal(dx)) return;
  refuseSpacing(command, line, spacingText(command, line) + ", lies outside " + runfiles::runRealRange(), false);
}

void refuseFault(const PrepareCommand& command, const PreparedLine& line, const std::optional<RangeFault>& f) {
  if (!f) return;
  // The wavelength is named in the advice only if the broken rule used it; otherwise the user
  // would be sent to an option that has no part in the fault.
  const bool lambda = std::find(f->values.begin(), f->values.end(), runfiles::RunValue::Wavelength) != f->values.end();
  refuseSpacing(command, line, f->what + "; " + f->inTheRun, lambda);
}

// The advice keeps the region it reads FREE_END_SAMPLES samples inside
// either end of the line, clear of the smoothing's free ends: a line of no
// more than twice that leaves it no room.
void checkNarrowMode(const PreparedLine& line) {
  const auto samples = static_cast<int32_t>(line.samples.size());
  // One sample more than the two free ends take, so at least one is left between them.
  constexpr int32_t FEWEST = 2 * tools::FREE_END_SAMPLES + 1;
  if (samples >= FEWEST) return;
  const ModeFacts& m = line.record.mode;
  // Both ends count: an extent from 40 to 42 spans 3 samples. This is the mode's own width, while
  // samples is the length of the whole prepared line, margins included.
  const int32_t spans = m.extentLast - m.extentFirst + 1;
  std::string where = line.placeOf(m.extentFirst);
  if (spans > 1) where += " to " + line.placeOf(m.extentLast);
  throw InputError(line.record.source.string() + " " + where + ": the mode is too narrow for the " +
                   (isTable(line) ? "table's step" : "pixel pitch") + ": above " + shownNumber(100.0 * EXTENT_FRACTION) +
                   " % of its peak it spans " + std::to_string(spans) + (spans == 1 ? " sample" : " samples") +
                   ", and with its margins the run gets " + std::to_string(samples) +
                   "; the advice keeps the region it reads " + std::to_string(tools::FREE_END_SAMPLES) +
                   " samples inside either end, clear of the smoothing's free ends, and needs " +
                   std::to_string(FEWEST) + " at least; sample the mode more finely (" +
                   (isTable(line) ? "a scan of a finer step" : "a smaller pitch in the object plane: a higher magnification") +
                   ")");
}

void checkPeak(const PreparedLine& line) {
  const ModeFacts& m = line.record.mode;
  const auto f = runfiles::samplePeakFault(m.peakValue, 0, static_cast<int32_t>(line.samples.size()), true);
  if (!f) return;
  // A peak below zero after the background is clamped first: the square root of a negative number
  // is NaN, which would compare false and advise scaling down a mode that is too faint.
  const bool faint = std::sqrt(std::max(m.peakValue, 0.0)) < runfiles::PEAK_FIELD_MIN;
  throw InputError(line.record.source.string() + " " + line.placeOf(m.peakSample) + ": after the background, " +
                   f->what + "; " + f->inTheRun + "; scale the source's values " + (faint ? "up" : "down"));
}

}  // namespace

// The first fault found is the one reported. The spacing is checked before the rules that compute
// with dx, and the start width comes from the same modeStart that runDescription uses, so the
// value tested is the one the run will be given. Its step is tested with it, at the same
// STEP_SHARE.
void checkRunValues(const PrepareCommand& command, const PreparedLine& line) {
  checkNarrowMode(line);
  checkSpacing(command, line);
  const PositionFacts& p = line.record.positions;
  const auto npts = static_cast<int32_t>(line.samples.size());
  refuseFault(command, line, runfiles::indexDifferenceFault(p.dx, npts, command.lambda, command.nSub));
  const ModeStart start = modeStart(line, command.lambda, command.nSub);
  refuseFault(command, line, runfiles::startWidthFault(start.halfWidth, STEP_SHARE * start.halfWidth));
  checkPeak(line);
}

void refuseSmoothing(const PrepareCommand& command, const PreparedLine& line,
                     const tools::ProgramArithmeticError& trap) {
  const PositionFacts& p = line.record.positions;
  const std::string what = "the program's smoothing of the run's " + std::to_string(line.samples.size()) +
                           " samples, " + shownNumber(p.dx) + " um apart and up to " +
                           shownNumber(line.record.mode.peakValue) + ", ends in " + trap.ending() + ": ";
  // The same split as in refuseSpacing, but the message names the samples' count, spacing and
  // peak, because here it is their proportion that ended the smoothing. Both branches throw, as
  // the declaration's noreturn requires.
  if (!spacingFromPitch(command)) {
    throw InputError(keptLines(line) + ": " + what + "the positions' step is out of all proportion to the values");
  }
  throw UsageError(pitchOptions(command) + ": " + what +
                   "the pitch is out of all proportion to the samples; give the pixel pitch in um (on the camera with "
                   "--magnification)");
}

}  // namespace wgindex::prepare
