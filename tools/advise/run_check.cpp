/*
 * Predicts where a run from a given directory would end or go wrong, and returns one sentence for
 * each fault with what the run does there. RunCheck reads xdat and answers.txt first, then
 * dfield.dat, and passes the values on to checks of the samples, the positions, the grid, the
 * range and the go-on answers. The checks share members that earlier ones fill: the data kind
 * decides how samples are judged, and the samples and increasing positions are the condition for
 * trying the smoothing. A check whose input could not be had is skipped, so the order in run()
 * matters.
 */
#include "tools/advise/run_check.hpp"

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <system_error>
#include <utility>

#include "numeric/floating_point.hpp"
#include "numeric/one_based_array.hpp"
#include "runfiles/dialogue.hpp"
#include "runfiles/file_text.hpp"
#include "runfiles/input_error.hpp"
#include "runfiles/measured_samples.hpp"
#include "runfiles/read_failure.hpp"
#include "runfiles/record_values.hpp"
#include "runfiles/run_answers.hpp"
#include "runfiles/run_description.hpp"
#include "runfiles/run_files.hpp"
#include "runfiles/run_range.hpp"
#include "runfiles/sample_position.hpp"
#include "smoothing/grid_resampling.hpp"
#include "smoothing/smooth_profile.hpp"
#include "tools/common/program_traps.hpp"

namespace wgindex::advise {
namespace {

namespace fs = std::filesystem;
using runfiles::RunAnswers;
using runfiles::RunDescription;

// The fit asks after every 100th of at most 1001 pattern moves
// (fit/gauss_fit.hpp).
constexpr std::size_t MOST_GO_ON_QUESTIONS = 10;
// The reconstruction computes points nn1 + 1 to nn2 - 2.
constexpr int32_t FEWEST_RANGE_POINTS = 4;

const std::string ANSWERS(runfiles::ANSWERS);
const std::string XDAT(runfiles::RUN_DESCRIPTION.name);
const std::string DFIELD(runfiles::MEASURED_PROFILE.name);

// What the run does with a directory in place of xdat or dfield.dat.
const std::string OPENING_REFUSED = "the run refuses it where it opens it, with run-time error F6414";

// Default stream formatting gives six significant digits, so a float 0.1 widened to double shows
// as 0.1 and not with the digits of its rounding error.
std::string shown(double v) {
  std::ostringstream text;
  text << v;
  return text.str();
}

std::string at(const std::string& file, int line) { return file + " line " + std::to_string(line); }

// One object serves one call of run(): the findings and the state the checks share are not reset
// between calls.
class RunCheck {
 public:
  RunCheck(fs::path directory, bool intensities) : directory_(std::move(directory)), intensities_(intensities) {}

  std::vector<std::string> run() {
    const std::optional<RunDescription> d = description();
    // Without a usable xdat the answers are still read, with a spacing of 0, so that faults in
    // both files show up in one pass.
    const std::optional<RunAnswers> a = answers(d ? d->dx : 0.0f);
    // The data kind in the answers overrides the caller's flag. This has to come before samples(),
    // which looks for negative values only in intensities.
    if (a) intensities_ = runfiles::measuresIntensities(a->dataKind);
    if (d) {
      // samples() comes before range(), which hands the stored samples to the range rules and
      // looks up their lines. positions() sets the flag that the grid and smoothing checks below
      // depend on.
      samples(*d);
      positions(*d);
      range(*d);
    }
    if (d && a) {
      // The run smooths before it lays the grid: a smoothing that traps ends
      // it first.
      if (!(a->increment > 0.0f) || !smoothingTraps(*d, *a)) grid(*d, *a);
      range(*d, *a);
    }
    // The go-on answers need no xdat. Whenever the five answers were read, answersText_ is set,
    // and goOn() relies on that.
    if (a) goOn(d ? d->dx : 0.0f, *a);
    return findings_;
  }

 private:
  // One finding: what is wrong, then what the run does there.
  void say(const std::string& fault, const std::string& inTheRun) { findings_.push_back(fault + "; " + inTheRun + "."); }
  // The parts join as "where: what; inTheRun." with the full stop added by say(), so no part
  // should bring its own.
  void add(const std::string& where, const std::string& what, const std::string& inTheRun) {
    say(where + ": " + what, inTheRun);
  }

  // The file's text, or a finding when there is none to read; whenMissing and
  // whenDirectory: what the run does when the file is not there, or is a
  // directory.
  std::optional<std::string> text(const std::string& name, const std::string& whenMissing,
                                  const std::string& whenDirectory) {
    const fs::path file = directory_ / name;
    std::error_code error;
    // symlink_status does not follow a link, so a link whose target is gone counts as there and is
    // left to fileText to read or refuse.
    if (!fs::exists(fs::symlink_status(file, error))) {
      add(name, "not there", whenMissing);
      return std::nullopt;
    }
    try {
      return runfiles::fileText(file, name);
    } catch (const InputError& e) {
      say(e.what(), fs::is_directory(file, error) ? whenDirectory : "the run cannot take it either");
      return std::nullopt;
    }
  }

  // A value a reader refused: the run ends at the same read.
  void refused(const runfiles::ReadFailure& failure) {
    say(failure.what(), "the run ends at this read with run-time error F" + std::to_string(failure.error()));
  }

  // An empty result means that a finding has already been recorded; run() then skips all that
  // needs xdat.
  std::optional<RunDescription> description() {
    const std::optional<std::string> xdat =
        text(XDAT, "the run creates it empty and ends at its first read with run-time error F6501", OPENING_REFUSED);
    if (!xdat) return std::nullopt;
    try {
      return describe(runfiles::readRunDescription(*xdat));
    } catch (const runfiles::ReadFailure& failure) {
      refused(failure);
      return std::nullopt;
    }
  }

  // A count out of range is reported but the description is still returned, so that the other
  // values of xdat are judged too. Each method that loops over npts or reads that many samples
  // must therefore test the count itself or depend on a flag set after such a test. The reference
  // returned is that of the argument; description() copies it into its optional before the
  // argument can go.
  const RunDescription& describe(const RunDescription& d) {
    if (d.npts < 1 || d.npts > MAX_POINTS) {
      add(at(XDAT, 3), std::to_string(d.npts) + " samples, outside 1 to " + std::to_string(MAX_POINTS),
          "the run refuses the count after the first question, with status 1");
    }
    return d;
  }

  std::optional<RunAnswers> answers(float dx) {
    // The text is kept in a member because goOn() reads it a second time, beyond the first five
    // answers.
    answersText_ = text(ANSWERS, "a run from it cannot start (wgindex < answers.txt)",
                        "the run's first read of it, its standard input, fails with run-time error F6500");
    if (!answersText_) return std::nullopt;
    try {
      return runfiles::readReconstructionAnswers(*answersText_, dx, ANSWERS);
    } catch (const runfiles::ReadFailure& failure) {
      refused(failure);
      return std::nullopt;
    }
  }

  void samples(const RunDescription& d) {
    if (d.npts < 1 || d.npts > MAX_POINTS) return;
    const std::optional<std::string> dfield =
        text(DFIELD, "the run creates it empty and ends at its first sample with run-time error F6501",
             OPENING_REFUSED);
    if (!dfield) return;
    runfiles::MeasuredSamples s;
    try {
      s = runfiles::readMeasuredSamples(*dfield, d.npts);
    } catch (const runfiles::ReadFailure& failure) {
      refused(failure);
      return;
    }
    unread(runfiles::samplesHeld(*dfield), d.npts);
    // After a negative intensity samples_ stays empty, so smoothingTraps() never takes the root of
    // one and the range rules get no samples.
    if (!negativeIntensity(s)) samples_ = s;
  }

  // A warning: the run goes on with the first npts samples.
  void unread(std::size_t held, int32_t npts) {
    // The caller has made sure that npts is at least 1, so the cast cannot wrap. With 250 samples
    // held and a count of 200, the finding says that the first 200 are taken and the other 50
    // left.
    const auto count = static_cast<std::size_t>(npts);
    if (held <= count) return;
    add(DFIELD, "it holds " + std::to_string(held) + " samples, and xdat line 3 reads a count of " +
                    std::to_string(npts) + " (from columns 1 to 4)",
        "the run takes the first " + std::to_string(npts) + " and leaves the other " +
            std::to_string(held - count) + " unread");
  }

  // Whether a sample taken for an intensity is negative (a finding at the
  // first: the run ends there).
  bool negativeIntensity(const runfiles::MeasuredSamples& s) {
    // The flag in the loop condition skips field amplitudes altogether, as these may be negative.
    // A negative zero compares equal to 0 and passes.
    for (std::size_t k = 0; intensities_ && k < s.values.size(); ++k) {
      if (s.values[k] >= 0.0f) continue;
      add(at(DFIELD, s.lines[k]), "sample " + std::to_string(k + 1) + ", " + shown(s.values[k]) +
                                      ", is a negative intensity",
          "the run takes the square root of every intensity, and ends here with M6201");
      return true;
    }
    return false;
  }

  // Where the values a range rule was judged on stand: "xdat lines 4 and 5",
  // "dfield.dat line 57".
  std::string placeOf(const runfiles::RangeFault& f) const {
    // Only a fault of the samples alone is placed in dfield.dat; f.sample counts from 1. Such a
    // fault needs samples_ to be set, which holds as long as the rules name a sample only when
    // they were given some.
    if (f.values == std::vector{runfiles::RunValue::Samples}) {
      return at(DFIELD, samples_->lines[static_cast<std::size_t>(f.sample - 1)]);
    }
    std::string lines;
    for (std::size_t k = 0; k < f.values.size(); ++k) {
      const std::string line = std::to_string(runfiles::descriptionLine(f.values[k]));
      lines += k == 0 ? line : (k + 1 == f.values.size() ? " and " : ", ") + line;
    }
    return XDAT + (f.values.size() == 1 ? " line " : " lines ") + lines;
  }

  // The values out of the range in which the run's arithmetic stays finite
  // (runfiles/run_range.hpp).
  void range(const RunDescription& d) {
    // The span looks into samples_ without copying it, so samples_ must not change during the
    // loop. Without samples it is empty, and the values of xdat are still judged.
    const std::span<const float> samples =
        samples_ ? std::span<const float>(samples_->values) : std::span<const float>();
    for (const runfiles::RangeFault& f : runfiles::runRangeFaults(d, samples, intensities_)) {
      add(placeOf(f), f.what, f.inTheRun);
    }
  }

  void positions(const RunDescription& d) {
    if (d.npts < 1 || d.npts > MAX_POINTS) return;
    // Caught ahead of the loop, whose test would report falling positions as equal ones.
    if (d.dx < 0.0f) {
      add(at(XDAT, 1), "the sample spacing " + shown(d.dx) + " is negative",
          "the positions decrease, and the run ends before the smoothing with status 1");
      return;
    }
    float previous = 0.0f;
    for (int32_t i = 1; i <= d.npts; ++i) {
      const float x = runfiles::samplePosition(i, d.dx);
      // An infinite position would pass the comparison with a finite previous one, so it is tested
      // first and gets its own ending.
      if (!std::isfinite(x)) {
        add(at(XDAT, 1), "the sample spacing " + shown(d.dx) + " puts sample " + std::to_string(i) +
                             " beyond the largest real",
            "the run ends there with M6104");
        return;
      }
      // The guard i > 1 keeps the first sample from being compared with the initial 0, which is no
      // position.
      if (i > 1 && !(x > previous)) {
        add(at(XDAT, 1), "the sample spacing " + shown(d.dx) + " gives samples " + std::to_string(i - 1) + " and " +
                             std::to_string(i) + " the same position",
            "the smoothing divides by their distance, and the run ends with M6103");
        return;
      }
      previous = x;
    }
    // Reached only when every position is finite and above the one before. A single sample gets
    // here too, which is why gridOf() asks for two.
    positionsIncrease_ = true;
  }

  // The grid the increment lays over the samples, as the run counts it.
  std::optional<GridCount> gridOf(const RunDescription& d, const RunAnswers& a) const {
    // No value means that there is no grid to judge, not that the grid is empty. The negated
    // comparison also turns away an increment that is not a number.
    if (!positionsIncrease_ || d.npts < 2 || !(a.increment > 0.0f)) return std::nullopt;
    return countGrid(runfiles::samplePosition(1, d.dx), runfiles::samplePosition(d.npts, d.dx), a.increment);
  }

  void grid(const RunDescription& d, const RunAnswers& a) {
    // a.lines holds the line of each answer: index 1 is s, 2 the increment, 3 and 4 are nn1 and
    // nn2.
    const std::string where = at(ANSWERS, a.lines[2]);
    if (!(a.increment > 0.0f)) {
      add(where, "the increment " + shown(a.increment) + " is not positive",
          "the grid has no point, and the run ends with M6103");
      return;
    }
    const std::optional<GridCount> g = gridOf(d, a);
    if (!g) return;
    if (g->outcome == GridCount::Outcome::TooManyPoints) {
      add(where, "the increment " + shown(a.increment) + " needs " + std::to_string(g->points) + " grid points",
          "a run holds " + std::to_string(MAX_POINTS) + ", and ends after the increment question with status 1");
    } else if (g->outcome == GridCount::Outcome::IncrementsBeyondRange) {
      // No number of points is quoted here, since the count does not fit its type.
      add(where, "the increment " + shown(a.increment) + " gives more increments than a 32-bit count holds",
          "the run ends after the increment question with status 1");
    } else if (g->points == 0) {
      add(where, "the increment " + shown(a.increment) + " is wider than the samples' stretch: no grid point",
          "the run ends with M6103");
    }
  }

  void range(const RunDescription& d, const RunAnswers& a) {
    const std::string where = ANSWERS + " lines " + std::to_string(a.lines[3]) + " and " + std::to_string(a.lines[4]);
    const std::string range = "the range nn1 = " + std::to_string(a.nn1) + ", nn2 = " + std::to_string(a.nn2);
    // An nn1 above MAX_POINTS with nn2 within it passes here and is caught by the next test. Past
    // both tests the differences of nn1 and nn2 cannot overflow.
    if (a.nn1 < 1 || a.nn2 > MAX_POINTS) {
      add(where, range + " reaches outside the points 1 to " + std::to_string(MAX_POINTS),
          "the run ends at the range question with status 1");
      return;
    }
    if (a.nn1 >= a.nn2) {
      add(where, range + ": nn1 is not below nn2",
          "the reconstruction has no point, and the run ends with a floating-point report (M6101 or M6103)");
      return;
    }
    // With nn1 = 5 and nn2 = 7 the reconstruction would go from 6 to 5, so it has no point; nn2 =
    // 8 leaves the single point 6.
    if (a.nn2 - a.nn1 + 1 < FEWEST_RANGE_POINTS) {
      add(where, range + " has fewer than four points",
          "the reconstruction, over nn1 + 1 to nn2 - 2, has no point, and the run ends with M6103");
      return;
    }
    const std::optional<GridCount> g = gridOf(d, a);
    // Faults of the grid itself are reported by grid(); the range is compared only with a grid
    // that fits and has points.
    if (!g || g->outcome != GridCount::Outcome::Fits || g->points == 0 || a.nn2 <= g->points) return;
    // On a grid of 80 points, the range 10 to 100 has no smoothed values at 81 to 100, and the
    // range 90 to 100 has none at all: hence the larger of nn1 and the first point past the grid.
    add(where, range + " reaches beyond the grid's last point " + std::to_string(g->points) + " (the increment " +
                   shown(a.increment) + ")",
        "grid points " + std::to_string(std::max(a.nn1, g->points + 1)) + " to " + std::to_string(a.nn2) +
            " hold no smoothed value, and the run reconstructs and fits zeros there");
  }

  // The program's own smoothing of the samples with the answers' s and
  // increment, under the program's traps: spacings and samples out of all
  // proportion overflow there. Whether it trapped (a finding).
  bool smoothingTraps(const RunDescription& d, const RunAnswers& a) {
    // False here means that no smoothing was tried, so run() goes on to the grid check.
    if (!samples_ || !positionsIncrease_) return false;
    auto xPos = std::make_unique<PointArray>();
    auto yMeas = std::make_unique<PointArray>();
    auto xSmooth = std::make_unique<PointArray>();
    auto ySmooth = std::make_unique<PointArray>();
    auto spline = std::make_unique<SmoothingSpline>();
    for (int32_t i = 1; i <= d.npts; ++i) {
      // The point arrays count from 1, the vector from 0. Intensities are turned into amplitudes
      // by their square root, since it is amplitudes that are smoothed.
      const float value = samples_->values[static_cast<std::size_t>(i - 1)];
      (*xPos)(i) = runfiles::samplePosition(i, d.dx);
      (*yMeas)(i) = intensities_ ? round32(std::sqrt(ext(value))) : value;
    }
    float smoothCount = 0.0f;
    // The smoothed values are thrown away; only whether the arithmetic traps is of interest.
    auto smooth = [&] {
      smoothProfile(d.npts, *xPos, *yMeas, a.s, a.increment, *xSmooth, *ySmooth, smoothCount, *spline);
    };
    try {
      tools::withProgramTraps("the smoothing of dfield.dat's samples at xdat's spacing with s = " + shown(a.s) +
                                  " and the increment " + shown(a.increment),
                              smooth);
    } catch (const tools::ProgramArithmeticError& e) {
      add(ANSWERS + " lines " + std::to_string(a.lines[1]) + " and " + std::to_string(a.lines[2]), e.what(),
          "the spacing or the samples are out of all proportion");
      return true;
    }
    return false;
  }

  // The go-on answers, read after the five as the fit asks for them.
  void goOn(float dx, const RunAnswers& five) {
    const std::string& text = *answersText_;
    RunAnswers all;
    try {
      // Reads the whole text again, now with the go-on answers. The first five have already been
      // accepted, so a failure is put down to a go-on answer.
      all = runfiles::readRunAnswers(text, dx, ANSWERS);
    } catch (const runfiles::ReadFailure& failure) {
      const std::vector<std::string> lines = runfiles::textLines(text);
      const auto line = static_cast<std::size_t>(failure.line());
      // The failing line is counted from 1 and may lie outside the text; the quotation is then
      // left empty instead of reading past the vector.
      const std::string written = line >= 1 && line <= lines.size() ? lines[line - 1] : "";
      say(std::string(failure.what()) + ": \"" + written + "\" is no answer to the question, which means 1 (go on) or 0 (stop)",
          "when the fit asks it (after every 100 moves), the run ends there with run-time error F" +
              std::to_string(failure.error()));
      return;
    }
    if (!all.goOn.empty() && all.goOn.back() == 0) return;
    // The questions come after moves 100, 200 and so on to 1000, so ten answers last to the end
    // even when none of them is 0.
    if (all.goOn.size() >= MOST_GO_ON_QUESTIONS) return;
    const std::string ending =
        all.goOn.empty() ? "it ends after nn2 (line " + std::to_string(five.lines[4]) +
                               ") with no answer to the fit's go-on question"
                         : "it ends after " + std::to_string(all.goOn.size()) + " go-on answers, none of them 0";
    add(ANSWERS, ending,
        "when the fit asks once more (after every 100 moves, up to 10 times), the run ends there with run-time "
        "error F6501; a last line 0 stops the fit");
  }

  fs::path directory_;
  // The caller's flag until the answers are read, then their data kind.
  bool intensities_;
  std::optional<std::string> answersText_;     // answers.txt, when it could be read
  std::optional<runfiles::MeasuredSamples> samples_;  // all read, none a negative intensity
  // Stays false for a count out of range or a spacing that fails, and so holds back the grid count
  // and the smoothing.
  bool positionsIncrease_ = false;
  std::vector<std::string> findings_;
};

}  // namespace

// An empty list means that no check found a fault. The flag counts only when answers.txt cannot be
// read, as the data kind given there replaces it.
std::vector<std::string> checkRunDirectory(const fs::path& directory, bool intensities) {
  return RunCheck(directory, intensities).run();
}

}  // namespace wgindex::advise
