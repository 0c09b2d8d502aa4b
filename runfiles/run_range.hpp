#pragma once
// The range of a run's values: where the run's arithmetic stays finite and
// what it reconstructs keeps its digits. A tool that writes a run directory
// refuses values outside it before it writes anything, and the check of a run
// directory names them; both take the rules from here.
//
// The run stores every named value as a 32-bit real and computes in long
// double; an invalid operation ends it with M6101, a division by zero with
// M6103 and an overflow, also on a store, with M6104 (numeric/
// floating_point.hpp). The rules, in the order the run meets what they keep:
//
//  1. A value of xdat or dfield.dat is a 32-bit real that keeps its digits:
//     0, or of a magnitude from RUN_REAL_MIN (the least normal 32-bit real)
//     to RUN_REAL_MAX (the largest). Above, a tool's text for it is "inf",
//     which the run cannot read (F6103); below, it is stored as 0 or with
//     fewer digits. holdsAsRunReal.
//  2. The wave number k = 6.28 / lambda, stored before the first sample is
//     read, and the reconstruction's divisor 2 nSub k^2, stored before it
//     divides: each within that range. Above it the run ends at the store
//     (M6104); at 0 it divides by 0 (M6103), and below it by a number that
//     has lost its digits, into quotients that lose theirs or overflow
//     (M6104). A wavelength or substrate index of 0 is the division by 0.
//     waveNumberFault.
//  3. The index differences the run reconstructs, -(E''/E) / (2 nSub k^2).
//     A mode of 1/e amplitude half-width L gives 1 / (L^2 nSub k^2) at its
//     centre; the samples show modes from one spacing dx wide to as wide as
//     their stretch npts dx. The fit sums the squares of the differences from
//     its model, stored after each addition over at most MAX_POINTS points,
//     and divides by their mean. So 1 / ((npts dx)^2 nSub k^2) is at least
//     sqrt(RUN_REAL_MIN), 1.1e-19, else the squares lose their digits and
//     the misfit tells nothing of the model: 0 whatever the model, too large
//     to show beside a model far above the differences (asterisks on the
//     console), or 0 / 0 when the differences are 0 too (M6101); and
//     1 / (dx^2 nSub k^2) at most sqrt(RUN_REAL_MAX / MAX_POINTS), 4.1e17,
//     else their sum overflows (M6104).
//     indexDifferenceFault.
//  4. The start value w of the distribution length (xdat line 8) and its step
//     (line 12): the run stores 1 / w^2 and step / w^3 before it reads a
//     sample: 1 / w^2 within the range of rule 1, step / w^3 not above it.
//     Above, the store ends the run (M6104); below, the fit's width
//     coefficient loses its digits; w = 0 divides by 0 (M6103).
//     startWidthFault.
//  5. The samples. The run divides the curvature by the field only where the
//     smoothed field is at least FIELD_THRESHOLD (reconstruction_rules.hpp);
//     the tools judge and trust the region where it is at least a tenth of
//     its peak: the brightest amplitude A (the square root of the largest
//     intensity, or the largest field amplitude) is at least PEAK_FIELD_MIN,
//     ten times the threshold. And the smoothing sums squared amplitudes over
//     the samples: npts A^2 at most RUN_REAL_MAX, else the sum overflows
//     (M6104). samplePeakFault.
// Within these the run's smoothing may still overflow for samples or a
// spacing out of all proportion to each other (its Newton iteration raises
// the spacing's inverse to high powers): the tools run the program's own
// smoothing under the program's traps to find that (tools/common/
// program_traps.hpp).
//
// A RangeFault says which of the run's values the rule was judged on, what is
// wrong with them ("the wavelength 1e-20 um makes 2 nSub k^2 = 8.7e+41, above
// 3.4e+38") and what the run does there ("the run ends with M6104 where it
// stores it"), for the caller to say where the values came from.
// runRangeFaults applies rules 2 to 5 to a run's description and samples as
// read (rule 1 holds for every value the run's readers return, but for
// samples so small that they lose digits, which rule 5 judges by the peak),
// leaving out what is not there to judge: a count outside 1 to MAX_POINTS,
// a spacing that is not positive, samples not read.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runfiles/reconstruction_rules.hpp"
#include "runfiles/run_description.hpp"

namespace wgindex::runfiles {

inline constexpr double RUN_REAL_MIN = std::numeric_limits<float>::min();
inline constexpr double RUN_REAL_MAX = std::numeric_limits<float>::max();
inline constexpr double PEAK_FIELD_MIN = 10.0 * FIELD_THRESHOLD;

bool holdsAsRunReal(double v);
// "the 32-bit reals a run holds (0, or 1.17549e-38 to 3.40282e+38 in magnitude)"
std::string runRealRange();

enum class RunValue { Spacing, Count, Wavelength, SubstrateIndex, StartWidth, StartWidthStep, Samples };

// The line of xdat that holds the value (not for Samples).
int descriptionLine(RunValue value);

struct RangeFault {
  std::vector<RunValue> values;  // what the rule was judged on, in xdat's order
  int32_t sample = 0;            // with RunValue::Samples: the sample at fault, from 1
  std::string what;
  std::string inTheRun;
};

std::optional<RangeFault> waveNumberFault(double lambda, double nSub);
std::optional<RangeFault> indexDifferenceFault(double dx, int32_t npts, double lambda, double nSub);
std::optional<RangeFault> startWidthFault(double width, double widthStep);
// peak: the largest sample (an intensity, or a field amplitude), sample its
// number from 1.
std::optional<RangeFault> samplePeakFault(double peak, int32_t sample, int32_t npts, bool intensities);

std::vector<RangeFault> runRangeFaults(const RunDescription& d, std::span<const float> samples, bool intensities);

}  // namespace wgindex::runfiles
