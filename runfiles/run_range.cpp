/*
 * Holds a run's values against the limits of its 32-bit reals and words a fault for whoever
 * reports it. Each rule forms the same quantity the run would, but in double, so a result too
 * large or too small for the run can still be compared and printed. A rule returns its first fault
 * or nothing, testing for zero before it divides. runRangeFaults applies the rules to a whole
 * description and collects one fault at most from each.
 */
#include "runfiles/run_range.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "numeric/one_based_array.hpp"

namespace wgindex::runfiles {
namespace {

// The fit's squares keep their digits, and their sum over a range of
// MAX_POINTS stays finite (rule 3).
const double INDEX_DIFFERENCE_MIN = std::sqrt(RUN_REAL_MIN);
const double INDEX_DIFFERENCE_MAX = std::sqrt(RUN_REAL_MAX / MAX_POINTS);

// Six significant digits, so a value just past a limit can print the same as the limit itself.
std::string shown(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// Zero, infinities and NaN all fail here; a caller that accepts zero must test for it separately,
// as holdsAsRunReal does.
bool normal(double v) { return std::isfinite(v) && std::fabs(v) >= RUN_REAL_MIN && std::fabs(v) <= RUN_REAL_MAX; }

// The side of the range a nonzero value misses: "above 3.40282e+38".
std::string outside(double v) {
  // Meant for values that have already failed their check: whatever is not above the maximum is
  // reported as below, and that includes a quotient that came out as 0.
  return std::fabs(v) > RUN_REAL_MAX ? "above " + shown(RUN_REAL_MAX) : "below " + shown(RUN_REAL_MIN);
}

double waveNumber(double lambda) { return TWO_PI_AS_WRITTEN / lambda; }

double divisorOf(double lambda, double nSub) { return 2.0 * nSub * waveNumber(lambda) * waveNumber(lambda); }

// The run's index difference for a mode of half-width L: 1 / (L^2 nSub k^2).
double indexDifferenceAt(double length, double lambda, double nSub) {
  // The 2 on top cancels the 2 in the divisor. With k = 1, nSub = 2 and L = 10 the divisor is 4
  // and the result 2 / 400 = 0.005, which is 1 / (100 * 2 * 1).
  return 2.0 / (length * length * divisorOf(lambda, nSub));
}

// For faults not tied to a sample, so the sample number stays 0; samplePeakFault fills in its own
// RangeFault instead.
RangeFault fault(std::vector<RunValue> values, std::string what, std::string inTheRun) {
  return {std::move(values), 0, std::move(what), std::move(inTheRun)};
}

}  // namespace

bool holdsAsRunReal(double v) { return v == 0.0 || normal(v); }

std::string runRealRange() {
  return "the 32-bit reals a run holds (0, or " + shown(RUN_REAL_MIN) + " to " + shown(RUN_REAL_MAX) + " in magnitude)";
}

int descriptionLine(RunValue value) {
  switch (value) {
    case RunValue::Spacing: return 1;
    case RunValue::Count: return 3;
    case RunValue::Wavelength: return 4;
    case RunValue::SubstrateIndex: return 5;
    case RunValue::StartWidth: return 8;
    case RunValue::StartWidthStep: return 12;
    // Samples have no line in xdat and fall through to 0, which is no valid line number as lines
    // count from 1. Without a default case, compilers can warn when a new RunValue is not handled.
    case RunValue::Samples: break;
  }
  return 0;
}

std::optional<RangeFault> waveNumberFault(double lambda, double nSub) {
  using enum RunValue;
  if (lambda == 0.0) {
    return fault({Wavelength}, "the wavelength is 0",
                 "the run divides 6.28 by it before it reads a sample, and ends with M6103");
  }
  if (nSub == 0.0) {
    return fault({SubstrateIndex}, "the substrate index is 0",
                 "the reconstruction divides by it, and the run ends with M6103");
  }
  const double k = waveNumber(lambda);
  if (!normal(k)) {
    return fault(
        {Wavelength},
        "the wavelength " + shown(lambda) + " um makes the wave number 6.28 / lambda = " + shown(k) + ", " + outside(k),
        "the run ends with M6104 where it stores it, before it reads a sample");
  }
  // A wave number within range does not settle this: a wavelength of 1e-19 gives k = 6.28e19,
  // which fits, but k^2 is about 3.9e39 and already exceeds the largest 32-bit real.
  const double divisor = divisorOf(lambda, nSub);
  if (!normal(divisor)) {
    const bool over = std::fabs(divisor) > RUN_REAL_MAX;
    return fault({Wavelength, SubstrateIndex},
                 "the wavelength " + shown(lambda) + " um and the substrate index " + shown(nSub) +
                     " make the reconstruction's divisor 2 nSub k^2 (k = 6.28 / lambda) " + shown(divisor) + ", " +
                     outside(divisor),
                 over ? "the run ends with M6104 where it stores it, after the range question"
                      : "the run divides by it: by 0 (M6103), or by a value that has lost its digits, into "
                        "quotients that lose theirs or overflow (M6104)");
  }
  return std::nullopt;
}

// Precondition: waveNumberFault found nothing for the same lambda and nSub, and npts and dx are
// positive; otherwise the divisions here may be by zero. The difference falls with the square of
// L, so testing the two extreme widths covers all those between.
std::optional<RangeFault> indexDifferenceFault(double dx, int32_t npts, double lambda, double nSub) {
  using enum RunValue;
  const std::string samples = std::to_string(npts) + " samples " + shown(dx) + " um apart, at the wavelength " +
                              shown(lambda) + " um and the substrate index " + shown(nSub) + ", give index differences";
  const double stretch = npts * dx;
  const double widest = std::fabs(indexDifferenceAt(stretch, lambda, nSub));
  // Written as a negated comparison so that a NaN counts as a fault; the other limit checks below
  // do the same.
  if (!(widest >= INDEX_DIFFERENCE_MIN)) {
    return fault({Spacing, Count, Wavelength, SubstrateIndex},
                 samples + " down to " + shown(widest) +
                     " (1 / (L^2 nSub k^2) for a mode as wide as their stretch, L = " + shown(stretch) +
                     " um), below " + shown(INDEX_DIFFERENCE_MIN),
                 "the fit's squares of them lose their digits below the 32-bit normal range, and its misfit tells "
                 "nothing of the model: 0, too large to show (asterisks), or 0 / 0 (M6101)");
  }
  const double narrowest = std::fabs(indexDifferenceAt(dx, lambda, nSub));
  if (!(narrowest <= INDEX_DIFFERENCE_MAX)) {
    return fault(
        {Spacing, Count, Wavelength, SubstrateIndex},
        samples + " up to " + shown(narrowest) + " (1 / (L^2 nSub k^2) for a mode one spacing wide, L = " + shown(dx) +
            " um), above " + shown(INDEX_DIFFERENCE_MAX),
        "the fit's sum of their squares over up to " + std::to_string(MAX_POINTS) + " points overflows (M6104)");
  }
  return std::nullopt;
}

std::optional<RangeFault> startWidthFault(double width, double widthStep) {
  using enum RunValue;
  if (width == 0.0) {
    return fault({StartWidth}, "the start value of the distribution length is 0",
                 "the run divides by it before it reads a sample, and ends with M6103");
  }
  // Passing this check keeps the magnitude of the width between about 5.4e-20 and 9.2e18, so its
  // cube below is neither 0 nor infinite in double.
  const double coefficient = 1.0 / (width * width);
  if (!normal(coefficient)) {
    return fault({StartWidth},
                 "the start value " + shown(width) + " um of the distribution length makes 1 / w^2 = " +
                     shown(coefficient) + ", " + outside(coefficient),
                 std::fabs(coefficient) > RUN_REAL_MAX
                     ? "the run ends with M6104 where it stores it, before it reads a sample"
                     : "the fit's width coefficient loses its digits (at 0 the result's width divides by 0: M6103)");
  }
  const double step = widthStep / (width * width * width);
  // Only the upper limit matters: a step of 0 gives 0 and is accepted. A width of 1e-19 passes the
  // check above, yet with a step of 0.1 it gives 1e56 here.
  if (!(std::fabs(step) <= RUN_REAL_MAX)) {
    return fault({StartWidth, StartWidthStep},
                 "the start value " + shown(width) + " um of the distribution length and its step " + shown(widthStep) +
                     " make step / w^3 = " + shown(step) + ", " + outside(step),
                 "the run ends with M6104 where it stores it, before it reads a sample");
  }
  return std::nullopt;
}

std::optional<RangeFault> samplePeakFault(double peak, int32_t sample, int32_t npts, bool intensities) {
  // A negative largest intensity is raised to 0 before the root, which would otherwise be NaN; the
  // amplitude of 0 then fails the faintness test.
  const double amplitude = intensities ? std::sqrt(std::max(peak, 0.0)) : peak;
  const std::string brightest =
      "the brightest sample, " + shown(peak) + (intensities ? " (an amplitude of " + shown(amplitude) + ")" : "");
  RangeFault f;
  f.values = {RunValue::Samples};
  f.sample = sample;
  if (!(amplitude >= PEAK_FIELD_MIN)) {
    f.what = brightest + ", is fainter than the run can reconstruct: its amplitude must be at least " +
             shown(PEAK_FIELD_MIN);
    f.inTheRun = "the run divides by the field only where it is at least " + shown(FIELD_THRESHOLD) +
                 ", and not throughout the mode's brighter part (above a tenth of its peak)";
    return f;
  }
  // Takes every sample to be as bright as the peak, so no other sample is needed: 200 samples with
  // a peak intensity of 4 have amplitude 2 and give 800.
  const double sum = npts * amplitude * amplitude;
  if (!(sum <= RUN_REAL_MAX)) {
    f.what = brightest + ", with " + std::to_string(npts) + " samples makes npts A^2 = " + shown(sum) + ", above " +
             shown(RUN_REAL_MAX);
    f.inTheRun = "the smoothing's sum of squared amplitudes overflows (M6104)";
    return f;
  }
  return std::nullopt;
}

std::vector<RangeFault> runRangeFaults(const RunDescription& d, std::span<const float> samples, bool intensities) {
  std::vector<RangeFault> faults;
  const std::optional<RangeFault> wave = waveNumberFault(d.lambda, d.nSub);
  if (wave) faults.push_back(*wave);
  if (const auto width = startWidthFault(d.start[2], d.step[2])) faults.push_back(*width);
  const bool counted = d.npts >= 1 && d.npts <= MAX_POINTS;
  // Skipped after a wave number fault, because the index differences divide by the very divisor
  // that was just rejected.
  if (!wave && counted && d.dx > 0.0f) {
    if (const auto index = indexDifferenceFault(d.dx, d.npts, d.lambda, d.nSub)) faults.push_back(*index);
  }
  if (counted && !samples.empty()) {
    // Of equally bright samples the first is named. The search needs at least one sample, since
    // its result is dereferenced below.
    const auto brightest = std::max_element(samples.begin(), samples.end());
    const auto sample = static_cast<int32_t>(brightest - samples.begin()) + 1;
    if (const auto peak = samplePeakFault(*brightest, sample, d.npts, intensities)) faults.push_back(*peak);
  }
  return faults;
}

}  // namespace wgindex::runfiles
