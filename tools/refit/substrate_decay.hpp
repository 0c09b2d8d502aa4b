#pragma once
// The mode's decay into the substrate, from its smoothed field: the one
// stretch of the measurement where the field is known to obey
// E'' = γ² E with γ² = k0² (neff² − nSub²) (tools/guide/index_relation.hpp),
// so that its rate gives the level of the guide's index whatever the guide's
// shape.
//
// substrateStretch(field, side, edge) picks, on one side of the guide, the
// samples that
//   - lie in the substrate: at or beyond `edge` (below it on the Left side,
//     above it on the Right), where the caller's model of the guide has its
//     index within a small share of dn of nSub;
//   - stay FREE_END_SAMPLES inside the measured stretch, clear of the
//     spline's free ends (tools/common/free_end_rule.hpp), whose zero curvature
//     an exponential does not have;
//   - are clear of the noise: from the first sample beyond the edge outwards,
//     up to the last before the first whose amplitude's relative noise
//     σ_A / A exceeds MAX_RELATIVE_NOISE (for an intensity σ_A = σ_I / (2 A)).
//     There the square root's bias on an intensity, −(σ_A/A)²/2, is at most
//     0.5 % and changes the slope of ln A by less than that over a stretch of
//     one e-fold or more, and a noisy sample falls below zero (a camera's
//     clamp) with a chance of 3e-7;
// and returns it when it holds FEWEST_DECAY_SAMPLES or more (a shorter one
// leaves the slope to a few smoothing lengths' worth of noise), else why not.
//
// decayRate(field, stretch) fits y = C·exp(−p·γ·|x − x_edge|) + b over the
// stretch by weighted least squares, y the smoothed field as the samples hold
// it (p = 2: its square for intensities; p = 1: the amplitude itself), each
// sample weighted by 1/σ², and returns γ [1/µm]. The constant b stands for the
// background a camera's frame had subtracted, uncertain by a fraction of a
// noise level (the far tails it is taken from may hold the mode's own light:
// half a noise level and more on frames the mode fills): at the stretch's dim
// end, five noise levels up, half a noise level would bend ln A enough to move
// neff − nSub by a tenth. It is held to about one noise level (the stretch's
// median σ) by a Gaussian penalty b²/σ² added to the sum of squares: free,
// over a stretch of one e-fold it would trade against the rate without limit.
// C and b enter linearly and are solved exactly at each γ; γ is the
// golden-section minimum of the penalised sum of squares, sought from the
// slope of ln A. Nothing when
// an amplitude of the stretch is not positive, the field does not fall away
// from the guide, or the decay and a constant cannot be told apart. The same
// stretch is used for the copies of the calibration, so that their spread is
// that of this estimator.

#include <optional>
#include <string>
#include <vector>

namespace wgindex::refit {

inline constexpr double MAX_RELATIVE_NOISE = 0.1;
inline constexpr int FEWEST_DECAY_SAMPLES = 10;

enum class Side { Left, Right };  // below the guide, towards x = 0; above it

struct DecayField {
  std::vector<double> x;      // sample positions, increasing [µm]
  std::vector<double> field;  // smoothed amplitude at each
  std::vector<double> noise;  // 1-sigma of each sample, in its own units
  bool intensities = true;    // the samples are intensities (else amplitudes)
};

struct DecayStretch {
  Side side = Side::Right;
  std::size_t first = 0;  // sample indices, first < last, in increasing x
  std::size_t last = 0;
};

struct StretchChoice {
  std::optional<DecayStretch> stretch;
  std::string reason;  // why there is none
};

StretchChoice substrateStretch(const DecayField& f, Side side, double edge);

std::optional<double> decayRate(const DecayField& f, const DecayStretch& s);

// The rates with one noise level (the stretch's median σ) added to and taken
// from every sample as they hold it: the background's share of the rate's
// uncertainty, which copies made without one cannot show. Nothing when
// either has none (a sample that would go negative, say).
struct OffsetRates {
  double raised = 0.0;
  double lowered = 0.0;
};
std::optional<OffsetRates> offsetRates(const DecayField& f, const DecayStretch& s);

}  // namespace wgindex::refit
