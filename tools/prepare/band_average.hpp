#pragma once
// The band's lines made into one line: the stripe's tilt followed, hot
// pixels and cosmic-ray hits clipped, and the camera's noise measured from
// the lines' spread about each other.
//
// averageBand, on the band as read (band_pixels.hpp):
//  1. The profile: the lines' median at each sample, saturated pixels left
//     out; what a left-out pixel is read as until it is replaced (step 3).
//  2. The tilt (band_tilt.hpp), followed when the options allow it, the angle
//     lies more than TILT_SIGNIFICANCE standard errors from 0 and the stripe
//     moves by at least MIN_TILT_SPAN samples across the band. Less is below
//     what averaging the lines unshifted blurs measurably (offsets spread
//     over a tenth of a sample widen the mode by a variance of 1/1200 of a
//     sample squared), and interpolating would correlate the noise for
//     nothing. Line j is then read at k + t (j - middle) (line_shift.hpp):
//     the band's middle keeps its samples, every other line follows the
//     stripe, and the samples where a line would read beyond the frame are
//     dropped from both ends of the average. An angle beyond TILT_LIMIT_DEG
//     is refused (the reason is beside the constant). When the options keep
//     the lines unshifted, a tilt that would have been followed is warned of.
//  3. Saturated pixels are left out (their samples are replaced as a clipped
//     pixel's are, and not counted as clipped), unless `keepSaturated` keeps
//     them; they never enter the noise model or a line's scale.
//  4. Each line is scaled to the band's mean profile M: line j is taken as
//     o_j + s_j M, fitted by least squares over its samples, so that the
//     stripe's dimming along its length (s) and a background that changes
//     along it (o) are not taken for noise.
//  5. Clipping: a pixel farther from its line's o_j + s_j M than CLIP_SIGMAS
//     times the noise model's sigma at its own signal (and at least one count
//     of rounding, 1/sqrt(12)) is replaced by that value and counted. The
//     average is the mean of the lines so clipped. A clipped mean, not the
//     median: the median of normal noise is 1.25 times as noisy as the mean,
//     while at 5 sigma a clean band of 51 x 4096 pixels loses one good pixel
//     in ten frames, and a hot pixel or a cosmic-ray hit that stays below the
//     clip moves its sample of the average by at most 5 sigma / n.
//  6. The noise model (noise_model.hpp): at each sample the residuals of the
//     kept lines about o_j + s_j M give a variance with (kept - 1) degrees of
//     freedom, at the signal of the profile above its background (a line
//     through its far tails, tail_background.hpp). A line shifted by
//     interpolation has its noise scaled by binnedGain(shift, 1), which the
//     estimate divides out: a and b are those of one pixel of the source.
//  Steps 4 to 6 go round CLIP_ROUNDS times. The first round, with no model
//  yet, scales the lines to their median and takes each sample's spread from
//  the median absolute deviation, which a hot pixel does not move.
//
// With fewer than MIN_SPREAD_LINES lines there is nothing to clip against
// and no spread: the average is the lines' mean and `noise` is empty.
//
// Throws InputError naming the source for a tilt beyond the limit, or one
// that leaves no sample that every line reaches.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/prepare/band_pixels.hpp"
#include "tools/prepare/line_regions.hpp"
#include "tools/prepare/line_shift.hpp"
#include "tools/prepare/noise_model.hpp"
#include "tools/prepare/prepare_line.hpp"

namespace wgindex::prepare {

inline constexpr int32_t MIN_SPREAD_LINES = 3;
inline constexpr double CLIP_SIGMAS = 5.0;
inline constexpr int32_t CLIP_ROUNDS = 3;
inline constexpr double ROUNDING_VARIANCE = 1.0 / 12.0;
inline constexpr double TILT_SIGNIFICANCE = 3.0;
inline constexpr double MIN_TILT_SPAN = 0.1;
// Lines shifted along themselves hold up far beyond the limit: in the sweep
// of tools/prepare/tests/tilt_test.cpp (ctest --test-dir build -L evaluation
// -R TiltSweep -V), on frames of 1 % read noise and 18 % dimming, the
// average's error stays at 0.77 to 0.97 times the untilted frame's up to 28
// degrees. What gives way is the rest. Rows and columns are alike at 45
// degrees, so the projections may choose the wrong one near it (a cut the
// wrong way shows as an angle beyond 45 degrees, and is refused too). And
// the angle itself is pulled by the stripe's dimming along its length, as
// the sine of the angle: 0.22 degrees at 28 on the sweep's stripe 120
// pixels long, eight standard errors. 30 degrees keeps clear of both.
inline constexpr double TILT_LIMIT_DEG = 30.0;
inline constexpr const char* TILT_LIMIT_REASON =
    "beyond it neither the choice of rows or columns from the frame's projections nor the angle itself, which the "
    "stripe's dimming along its length pulls, can be trusted";

struct BandAveraging {
  std::filesystem::path source;
  bool followTilt = true;
  std::vector<int64_t> keepSaturated;  // band pixels (indices) kept as measured
};

struct AveragedBand {
  std::vector<double> mean;         // sample k lies at the band middle's sample firstSample + k
  int32_t firstSample = 0;
  std::vector<double> pairSquares;  // [k]: over the lines as averaged, (k+1 - k)^2 / differenceGain
  double differenceShare = 1.0;     // the average's (k+1 - k)^2 / 2 over its samples' variance
  std::optional<TiltFacts> tilt;
  double tiltCosine = 1.0;          // of the angle followed; 1 when none
  AveragingFacts averaging;
  std::optional<NoiseFit> noise;
  int32_t noiseLines = 0;
  std::vector<LineShift> shifts;    // per line
  std::vector<double> scales;       // s_j, per line
  std::vector<std::string> warnings;
};

AveragedBand averageBand(const BandPixels& band, const BandAveraging& how);

// The samples of the average that band pixel `index` enters, numbered as the
// band middle's (as `mean`'s sample k is firstSample + k).
SampleRun reachOf(const AveragedBand& average, const BandPixels& band, int64_t index);

}  // namespace wgindex::prepare
