/*
 * Builds a complete run directory from one source and words the console summary of it. prepareRun
 * prepares the line, writes the run's files into a staging directory, lets the advisor read them
 * back, adds the answers and the record, and commits as its last step, so a failure on the way
 * leaves nothing committed. The PreparedRun it fills carries the line, description and advice on
 * to summaryText. There, small helpers each turn one part of the record into a phrase, computing
 * little beyond percentages and square roots.
 */
#include "tools/prepare/prepared_run.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "runfiles/measured_samples.hpp"
#include "runfiles/dialogue.hpp"
#include "runfiles/run_answers.hpp"
#include "runfiles/run_files.hpp"
#include "tools/advise/advised_answers.hpp"
#include "tools/advise/measured_profile.hpp"
#include "tools/common/interruption.hpp"
#include "tools/common/program_traps.hpp"
#include "tools/prepare/band_average.hpp"
#include "tools/prepare/line_table.hpp"
#include "tools/prepare/prepare_record_json.hpp"
#include "tools/prepare/run_directory.hpp"
#include "tools/prepare/run_setup.hpp"
#include "tools/prepare/run_values.hpp"

namespace wgindex::prepare {
namespace {

// The one place the advisor is asked: on the files as the run will read
// them, as intensities.
advise::Advice adviseOn(const std::filesystem::path& runDirectory) {
  // The advisor reads the description and the samples from disk, so both must have been written to
  // this directory before the call. What it sees therefore includes the rounding of the text
  // files. The path is that of the staging directory, not the final one.
  return advise::makeAdvice(advise::readMeasuredProfile(runDirectory, true));
}

// Six significant digits with trailing zeros dropped: 0.5 stays 0.5 and 1234567 becomes
// 1.23457e+06. The longest such text, with sign and three-digit exponent, fits the buffer easily.
std::string shown(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// A part of 2 in a whole of 400 gives "0.5 % of the peak". A whole that is zero, negative or not a
// number gives an empty text instead of a division.
std::string percentOf(double part, double whole) {
  return whole > 0.0 ? shown(100.0 * part / whole) + " % of the peak" : "";
}

// The bit count matters only for the storage range, as in "the file's 16-bit range".
// saturationLine calls this only once a level is known.
std::string topSource(const SaturationFacts& s, int32_t bits) {
  switch (s.source) {
    case RangeTopSource::LevelOption: return "the --saturation level";
    case RangeTopSource::MaxSampleValueTag: return "the file's MaxSampleValue tag";
    case RangeTopSource::SMaxSampleValueTag: return "the file's SMaxSampleValue tag";
    case RangeTopSource::SignificantBitsChunk: return "the file's sBIT chunk";
    case RangeTopSource::CameraBitsOption: return "--camera-bits";
    case RangeTopSource::StorageRange: return "the file's " + std::to_string(bits) + "-bit range";
    case RangeTopSource::None: break;
  }
  return "";
}

// Which page of a multi-page file was read; nothing for a file of one page.
std::string pageText(const SourceFacts& f) {
  if (f.pages == 1) return "";
  // The bracket opened here is closed by either ending below. The first page of three reads ",
  // page 0 of its 3 (from 0; --page N reads another)".
  const std::string page = ", page " + std::to_string(f.page) + " of its " + std::to_string(f.pages) + " (from 0";
  return page + (f.pageFromOption ? ", as --page asked)" : "; --page N reads another)");
}

// Only what is unusual is mentioned: LF and CR LF line ends and decimal points pass in silence.
std::string tableLine(const TableFacts& t) {
  std::string text =
      "a table of " + std::to_string(t.rows) + " rows, fields separated by " + tableSeparatorName(t.separator);
  if (t.decimalComma) text += ", decimal commas";
  if (t.lineEnds == LineEnds::Cr) text += ", lines ending in a lone CR";
  if (t.lineEnds == LineEnds::Mixed) text += ", lines ending in more than one way (LF, CR LF, lone CR)";
  return text + (t.header ? ", with a header" : ", without a header");
}

// Pixels come first because their scale is derived from two options: --pixel 5 over
// --magnification 20 gives 0.25 um each. Next comes the assumed unit, and last a unit named by the
// header, whose scale is left out for micrometres since it would say 1.
std::string unitWords(const TableFacts& t) {
  const std::string each = ", " + shown(t.umPerUnit) + " um each";
  if (t.unit == PositionUnit::Pixel) {
    return std::string("in pixels (") + (t.unitFrom == UnitSource::Header ? "the header's unit" : "as --pixel says") +
           ")" + each + " (--pixel over --magnification)";
  }
  if (t.unitFrom == UnitSource::Assumed) return "taken as um (no unit named)";
  return "in " + positionUnitSymbol(t.unit) + " (the header's unit)" + (t.unit == PositionUnit::Micrometre ? "" : each);
}

std::string columnsLine(const TableFacts& t) {
  // An unnamed column leaves no empty quotes behind; only its number is shown.
  const auto named = [](const std::string& name) { return name.empty() ? std::string() : " '" + name + "'"; };
  std::string text = "positions from column " + std::to_string(t.positionColumn) + named(t.positionName) + " " +
                     unitWords(t) + "; intensities from column " + std::to_string(t.intensityColumn) +
                     named(t.intensityName);
  if (t.rowNumberColumn) text += "; column " + std::to_string(*t.rowNumberColumn) + " counts the rows and is passed over";
  return text;
}

// A source of kind Table must come with its table facts, which are read here without a test. Any
// kind other than Table and Tiff is worded as PNG, so a new kind needs a case of its own.
std::string sourceLine(const PrepareRecord& r) {
  const SourceFacts& f = r.sourceFacts;
  if (f.kind == SourceKind::Table) return tableLine(*r.table);
  std::string kind = f.kind == SourceKind::Tiff ? "TIFF" : "PNG";
  std::string samples = std::to_string(f.bitsPerSample) + "-bit " + (f.floatingPoint ? "floating-point " : "") + f.colour;
  if (f.luminance) samples += " reduced to luminance";
  if (f.alphaIgnored) samples += " (its alpha left out)";
  if (f.floatingPoint) samples += ", values as stored";
  return "a " + kind + " of " + std::to_string(f.width) + " x " + std::to_string(f.height) + " pixels, " + samples +
         pageText(f);
}

// The two extents are dereferenced only when the direction was not asked for, so whoever chose it
// from the mode must have filled them. A single line reads "1 row averaged, 12 to 12, around row
// 12".
std::string cutLine(const CutFacts& c) {
  const bool rows = c.lines == CutLines::Rows;
  const std::string line = rows ? "row" : "column";
  std::string why = c.linesFromOption ? "as asked"
                                      : "across the mode's narrow extent (" + std::to_string(*c.modeHeightRows) +
                                            " rows and " + std::to_string(*c.modeWidthColumns) +
                                            " columns at or above half-way)";
  return "lines are " + line + "s, " + why + "; " + std::to_string(c.count) + " " + line + (c.count == 1 ? "" : "s") +
         " averaged, " + std::to_string(c.firstLine) + " to " + std::to_string(c.lastLine) + ", around " + line + " " +
         std::to_string(c.peakLine) + (c.peakLineFromOption ? " (as asked)" : " (where the most light falls)");
}

std::string noiseLine(const PrepareRecord& r) {
  const NoiseFacts& n = r.noise;
  // A source without a cut, such as a table, counts as one line, and the part about averaging is
  // then left out.
  const int32_t lines = r.cut ? r.cut->count : 1;
  std::string text = shown(n.oneLine) + " in one line (" + percentOf(n.oneLine, r.mode.peakValue) + ")";
  if (lines > 1) {
    // The measured noise of the average stands beside what independent lines would give: 8 in one
    // line and 16 lines would make 2. A measured value well above that points to noise the lines
    // have in common.
    text += ", " + shown(n.averaged) + " in the average of " + std::to_string(lines) + " (" +
            percentOf(n.averaged, r.mode.peakValue) + "; one line's over the square root of " +
            std::to_string(lines) + " would be " + shown(n.oneLine / std::sqrt(static_cast<double>(lines))) + ")";
  }
  return text + ", from " + std::to_string(n.tailPairs) + " neighbouring pairs in the far tails";
}

// On an empty vector max_element returns the end, which must not be dereferenced, so 0 stands in.
double largest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

std::string noiseModelLine(const PrepareRecord& r) {
  const NoiseModel& m = r.noise.model;
  std::string text = "sigma^2 = " + shown(m.a) + " + " + shown(m.b) + " S per source sample, S above the background, ";
  // The method is told by its string. Any value other than "band spread" is worded as the fallback
  // with b = 0, so the spelling has to match the one set where the model is made.
  text += m.method == "band spread"
              ? "from the spread of " + std::to_string(m.lines) + " lines about each other at " +
                    std::to_string(m.fitSamples) + " samples"
              : "b = 0: the far tails' noise, for a source without a band of lines";
  // In the tails S is 0 and the variance is runA alone, so 9 gives a sigma of 3. For a positive b
  // sigma grows with S, which is why the largest sample sigma is the one given for the peak.
  text += "; per sample of dfield.dat " + shown(std::sqrt(m.runA)) + " in the tails and " +
          shown(largest(r.noise.sampleSigma)) + " at the peak";
  if (m.method == "band spread") {
    text += "; " + shown(m.tailRatio) + " times the far tails' estimate (" +
            (m.agrees ? "agreeing" : "disagreeing") + ", within a factor of " + shown(m.agreementFactor) + ")";
  }
  return text;
}

// The limit is only reported here; this function does not itself refuse a tilt.
std::string tiltLine(const TiltFacts& t) {
  std::string text = shown(t.angleDeg) + " +- " + shown(t.sigmaDeg) + " degrees between the stripe and the lines, from " +
                     std::to_string(t.linesUsed) + " lines' centroids; ";
  text += t.corrected ? "each line shifted along itself to follow the stripe, positions across it"
                      : "the lines averaged unshifted";
  return text + " (refused beyond " + shown(t.limitDeg) + ")";
}

std::string averagingLine(const AveragingFacts& a, int32_t lines) {
  // Any method other than "mean" is described as scaled and clipped, with the count of replaced
  // pixels.
  if (a.method == "mean") return "the mean of " + std::to_string(lines) + " lines (too few to clip)";
  return "the mean of " + std::to_string(lines) + " lines, each scaled to their mean profile; " +
         std::to_string(a.replacedPixels) + " pixels farther than " + shown(CLIP_SIGMAS) +
         " noise levels from it (a hot pixel, a cosmic ray) replaced by it";
}

std::string backgroundLine(const BackgroundFacts& b) {
  std::string text;
  switch (b.method) {
    case Background::Tails:
      // A line needs both levels set, as they are read without a test. They belong to the middles
      // of the two tails: levels 10 and 14 with middles 200 um apart make a slope of 0.02 per um.
      text = b.shape == BackgroundShape::Line
                 ? "a line through the far tails' medians subtracted, " + shown(*b.leftLevel) + " and " +
                       shown(*b.rightLevel) + " at their middles (" + shown(b.slopePerUm) + " per um)"
                 : shown(b.value) + " subtracted, the median of the far tails";
      text += ", from " + std::to_string(b.tailSamples) +
              " far-tail samples (beyond one half-maximum width on either side of the core)";
      // For a constant, the two medians let the reader judge whether one value suits both sides.
      // The line's text has given its two levels already.
      if (b.shape == BackgroundShape::Constant && b.leftMedian && b.rightMedian) {
        text += "; the sides' own medians " + shown(*b.leftMedian) + " and " + shown(*b.rightMedian);
      }
      break;
    case Background::DarkFrame: text = "the dark frame " + b.darkFrame.string() + " subtracted pixel by pixel"; break;
    case Background::None: text = "none subtracted (--no-background)"; break;
  }
  // When the tails were not what was subtracted, their medians show how far from zero the
  // background lies. Either may be missing, and then nothing is said.
  if (b.method != Background::Tails && b.leftMedian && b.rightMedian) {
    text += "; the far tails lie at " + shown(*b.leftMedian) + " and " + shown(*b.rightMedian);
  }
  return text + "; " + std::to_string(b.negativesClipped) + " samples below zero set to 0";
}

std::string saturationLine(const PrepareRecord& r) {
  const SaturationFacts& s = r.saturation;
  // The missing level is handled first because the code further down dereferences it. Tables and
  // images get different reasons, since different options or tags would supply a level.
  if (!s.level && r.sourceFacts.kind == SourceKind::Table) {
    return "not checked (a table is checked only at a --saturation level)";
  }
  if (!s.level) {
    return "not checked (floating-point samples saturate only at a --saturation level or the file's "
           "SMaxSampleValue)";
  }
  std::string text = "at or above " + shown(*s.level) + " (from " + topSource(s, r.sourceFacts.bitsPerSample) + ")";
  // The same phrase serves both outcomes: "none at or above 255 (from the file's 8-bit range)", or
  // the count put in front of it.
  if (s.count == 0) return "none " + text;
  text = std::to_string(s.count) + " samples " + text;
  // A table's count is not split by the crop. The wording takes it that saturated table samples
  // get this far only when the option allowed them.
  if (r.sourceFacts.kind == SourceKind::Table) return text + ", allowed by --allow-saturated";
  if (s.outsideMode > 0) text += ", " + std::to_string(s.outsideMode) + " outside the mode's crop left out";
  if (s.inMode > 0) text += ", " + std::to_string(s.inMode) + " touching the mode kept by --allow-saturated";
  return text;
}

// The crop bounds count samples of the line before binning, whereas the samples argument is the
// number after it: with a factor of 4 it is about a quarter of the crop's span. dx is the spacing
// of the binned samples.
std::string positionsLine(const PositionFacts& p, std::size_t samples) {
  std::string text = "samples " + std::to_string(p.cropFirst) + " to " + std::to_string(p.cropLast) + " of the line";
  text += p.surfaceGuide ? " (from the surface on, a margin of " + std::to_string(p.margin) + " beyond the mode)"
                         : " (the mode's extent and a margin of " + std::to_string(p.margin) + " on each side)";
  text += ", binned by " + std::to_string(p.binFactor) + ": " + std::to_string(samples) + " samples, dx " +
          shown(p.dx) + " um";
  return text;
}

// With an offset of 12, x = 3 lies at u = 15. If the surface is at u = 10, the offset reported
// from it is 2, and the surface itself lies at x = -2.
std::string offsetLine(const PositionFacts& p) {
  std::string text = "the program's x lies at the measurement's u = x + " + shown(p.offset) + " um";
  if (p.surface) {
    text += "; from the surface at " + shown(*p.surface) + " um: x + " + shown(p.reportedOffset) + " um";
    // Subtracting from 0.0 rather than negating keeps an offset of zero from being printed as
    // "-0".
    if (p.surfaceGuide) text += " (the surface at the program's x = " + shown(0.0 - p.reportedOffset) + " um)";
  }
  return text;
}

}  // namespace

// Returns the run only after its directory has been committed; every refusal leaves by an
// exception. The announce callback may be empty.
PreparedRun prepareRun(const PrepareCommand& command, const std::function<void(const PreparedRun&)>& announce) {
  // The target is checked before the source is read and prepared, so an unsuitable directory is
  // refused before that work is done.
  checkFreshTarget(command.directory);
  PreparedRun run;
  run.line = prepareLine(command.line);
  checkRunValues(command, run.line);
  run.description = runDescription(run.line, command.lambda, command.nSub);

  using namespace runfiles;
  // Ctrl-C, SIGTERM, SIGHUP or SIGPIPE wait until the staging directory is
  // renamed or removed; the tool then dies of the signal.
  const tools::InterruptionGuard stagingGone;
  // Declared after the guard and therefore destroyed before it: signals are still held back while
  // an uncommitted staging directory is being cleaned up. Swapping the two declarations would lose
  // that.
  StagedDirectory staged(command.directory);
  // These two files come first because the advisor reads them from the staging directory.
  staged.write(RUN_DESCRIPTION.name, runDescriptionText(run.description));
  staged.write(MEASURED_PROFILE.name, measuredSamplesText(run.line.samples));
  try {
    run.advice = adviseOn(staged.path());
  } catch (const tools::ProgramArithmeticError& trap) {
    // An arithmetic trap in the advisor leaves run.advice unassigned, so the steps below depend on
    // this call not returning.
    refuseSmoothing(command, run.line, trap);
  }
  // An nn1 of 0 is the advisor's mark for having found no range. Stopping here keeps answers
  // without a usable range from being written.
  if (run.advice.range.nn1 == 0) {
    throw InputError(command.line.source.string() +
                     ": no stretch of the prepared mode is bright enough above its noise to be reconstructed "
                     "(the advisor found no range)");
  }
  staged.write(ANSWERS, runAnswersText(advise::advisedAnswers(run.advice, runfiles::INTENSITIES)));
  staged.write(PREPARE_RECORD, prepareRecordJson(run.line, run.description, run.advice));
  // The caller gets the finished result while the directory is still uncommitted, so an exception
  // thrown by announce also prevents the commit.
  if (announce) announce(run);
  // The last point at which a signal held back so far, even one that came during announce, can
  // still stop the run from being committed.
  tools::throwIfInterrupted();
  staged.commit();
  return run;
}

// Works from the command and the finished run alone and reads no files, so it can be called before
// the commit as well as after. The lines for columns, cut, tilt and average appear only if the
// record has that part.
std::string summaryText(const PrepareCommand& command, const PreparedRun& run) {
  const PrepareRecord& r = run.line.record;
  const advise::Advice& a = run.advice;
  std::ostringstream t;
  t << "wgindex-prepare: " << r.source.string() << " -> " << command.directory.string() << "\n";
  t << "  source:      " << sourceLine(r) << "\n";
  if (r.table) t << "  columns:     " << columnsLine(*r.table) << "\n";
  if (r.cut) t << "  cut:         " << cutLine(*r.cut) << "\n";
  if (r.tilt) t << "  tilt:        " << tiltLine(*r.tilt) << "\n";
  // An averaging record must come with a cut, whose line count is read here without a test.
  if (r.averaging) t << "  average:     " << averagingLine(*r.averaging, r.cut->count) << "\n";
  t << "  noise:       " << noiseLine(r) << "\n";
  t << "  noise model: " << noiseModelLine(r) << "\n";
  t << "  background:  " << backgroundLine(r.background) << "\n";
  t << "  saturation:  " << saturationLine(r) << "\n";
  t << "  mode:        peak " << shown(r.mode.peakValue) << " at sample " << r.mode.peakSample
    << " of the line, half-maximum core " << r.mode.coreFirst << " to " << r.mode.coreLast << "\n";
  t << "  crop:        " << positionsLine(r.positions, run.line.samples.size()) << "\n";
  t << "  positions:   " << offsetLine(r.positions) << "\n";
  t << "  advice:      s = " << a.sText << ", increment = " << a.incrementText << " um (" << a.gridPoints
    << " grid points), range " << a.range.nn1 << " to " << a.range.nn2 << " (x " << shown(a.range.x1) << " to "
    << shown(a.range.x2) << " um)\n";
  for (const std::string& warning : r.warnings) t << "  warning:     " << warning << "\n";
  using namespace runfiles;
  // The names come from the same constants that prepareRun writes under, so the instructions
  // follow a renamed file.
  t << "wrote " << RUN_DESCRIPTION.name << ", " << MEASURED_PROFILE.name << ", " << ANSWERS << " and "
    << PREPARE_RECORD << "; run it with\n";
  // The file names in the command are relative, hence the change into the run directory first.
  t << "  cd " << command.directory.string() << " && wgindex < " << ANSWERS << " > " << CONSOLE_CAPTURE << "\n";
  return t.str();
}

}  // namespace wgindex::prepare
