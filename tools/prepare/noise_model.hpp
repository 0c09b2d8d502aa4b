#pragma once
// The camera's noise as a function of the signal: sigma^2(S) = a + b S for
// one pixel, S its signal above the background. a holds the read noise (and
// a dark frame's, and the rounding to whole counts), b S the shot noise: the
// variance of a photon count is its mean, so b is the counts per
// photoelectron.
//
// fitNoise takes variance estimates at known signals, each with its degrees
// of freedom (a sum of squares of that many normal deviates over their
// count), and fits a and b by weighted least squares: the weight of an
// estimate is its inverse variance, dof / (2 model^2), recomputed from the
// fit until it settles (NOISE_ROUNDS). From the second round on, an estimate
// farther from the model than NOISE_CLIP of its own standard deviations is
// left out (what a
// misaligned flank or a defect the clipping missed gives), and both a and b
// are held at 0 or above: a camera has no negative noise.
//
// runNoise carries the model to the samples of a run: the band's average of
// n lines, line j shifted along itself (line_shift.hpp) and lit s_j times the
// band's mean (s averages 1), then binned by f. A run sample y (its signal
// above the background, as dfield.dat holds it) then has the variance
// runA + runB y with
//   runA = a sum_j C_j / (n f)^2,   runB = b sum_j s_j C_j / (n f)^2,
// C_j = binnedGain(shift_j, f): a / (n f) and b / (n f) without shifts.
// The background's subtraction adds the error of its level, from some
// hundreds of tail samples: left out.
//
// The cross-check: the far tails' neighbouring differences estimate the
// average's noise from P pairs to a relative standard error of about
// 0.87 / sqrt(P) (the differences overlap: sqrt(3 / P) / 2). The model's
// sigma there agrees with them within agreementFactor(P) either way:
// AGREEMENT_ERRORS of those errors, and at least AGREEMENT_FLOOR, since the
// model's own approximations (the per-line fit's lost degrees of freedom,
// the interpolation's gains taken at one signal) are good to a few per cent.
// A larger ratio means noise that the lines share, or that changes slowly
// along them: the spread across lines sees the one, the differences the
// other.

#include <cstdint>
#include <vector>

#include "tools/prepare/line_shift.hpp"

namespace wgindex::prepare {

inline constexpr double NOISE_CLIP = 5.0;
inline constexpr double AGREEMENT_ERRORS = 4.0;
inline constexpr double AGREEMENT_FLOOR = 1.2;
inline constexpr int32_t NOISE_ROUNDS = 6;

struct NoisePoint {
  double signal = 0.0;
  double variance = 0.0;
  double dof = 1.0;
};

struct NoiseFit {
  double a = 0.0, b = 0.0;
  int32_t used = 0;  // estimates in the last round
  double at(double signal) const;  // a + b S, at least 0
};

NoiseFit fitNoise(const std::vector<NoisePoint>& points);

struct RunNoise {
  double a = 0.0, b = 0.0;
};

RunNoise runNoise(const NoiseFit& fit, const std::vector<LineShift>& shifts, const std::vector<double>& scales,
                  int32_t binFactor);

double agreementFactor(int32_t tailPairs);

}  // namespace wgindex::prepare
