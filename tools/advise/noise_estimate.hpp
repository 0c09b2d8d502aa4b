#pragma once
// The noise of the samples as read (intensities, or field amplitudes with
// --field), from two estimates that share no sample model and no smoothing:
//
// - the bright samples: the third differences of the samples, less those of a
//   smooth trend of the profile (the trend takes out what the mode's own shape
//   puts into them). Third differences of white noise of deviation sigma have
//   the deviation sqrt(20) sigma, and a trend smooth over several samples adds
//   almost nothing to them. They count where the trend is BRIGHT_CLEARANCE
//   noise levels from zero, where no intensity is clipped at zero and no
//   sample is a dark one. A few outliers
//   (a hot pixel) are trimmed: the deviation is the RMS of the differences
//   within TRIM_LEVELS robust deviations (median absolute difference / 0.6745).
// - the dark samples: the tails of the profile, beyond the points where the
//   trend, followed outwards from its peak, first falls below DARK_LEVEL noise
//   levels, are the detector's noise about its dark level. Their mean and
//   deviation are those of a normal distribution whose samples at or below
//   zero a detector clips to zero (intensities; field amplitudes are not
//   clipped), found by the EM iteration for censored samples; samples more
//   than OUTLIER_LEVELS deviations above the dark level are left out.
//
// Each estimate needs MIN_SAMPLES_FOR_ESTIMATE differences or samples. Which
// samples are bright or dark depends on the noise level itself: starting from
// the robust deviation of all differences, the two sets and the estimate are
// settled in ESTIMATE_ROUNDS rounds. The estimate is the larger of the two
// where both exist, so that neither can talk the other down (a profile whose
// tails the frame cuts off has no dark samples, a narrow, coarsely sampled
// mode too few bright ones); the one there is where only one exists, and the
// robust deviation of all differences where none does.
//
// Accepts a profile from readMeasuredProfile with at least MIN_SAMPLES
// samples and the trend of its amplitudes at the knots (the smoothed
// amplitudes of a spline of the same knots).

#include <vector>

#include "tools/advise/measured_profile.hpp"

namespace wgindex::advise {

inline constexpr double BRIGHT_CLEARANCE = 3.0;
inline constexpr double DARK_LEVEL = 0.5;
inline constexpr double TRIM_LEVELS = 3.5;
inline constexpr int MIN_SAMPLES_FOR_ESTIMATE = 20;
inline constexpr int ESTIMATE_ROUNDS = 4;

enum class NoiseSource { BrightSamples, DarkSamples, AllSamples };

struct NoiseEstimate {
  double value = 0.0;  // standard deviation of the samples as read
  NoiseSource source = NoiseSource::AllSamples;
  double bright = 0.0;  // the bright samples' estimate, when brightCount > 0
  int brightCount = 0;  // third differences it used; 0: too few
  double dark = 0.0;    // the dark samples' estimate, when darkCount > 0
  int darkCount = 0;    // samples it used; 0: too few
};

NoiseEstimate estimateNoise(const MeasuredProfile& profile, const std::vector<double>& trendAmplitude);

}  // namespace wgindex::advise
