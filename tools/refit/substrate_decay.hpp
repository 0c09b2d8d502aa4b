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
//     spline's free ends (tools/advise/free_ends.hpp), whose zero curvature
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
// decayRate(field, stretch) fits ln A = α − γ·|x − x_edge| over the stretch
// by least squares, each sample weighted by (A / σ_A)² (the inverse variance
// of its ln A), and returns γ [1/µm]; nothing when an amplitude of the
// stretch is not positive or the field does not fall away from the guide.
// The same stretch is used for the copies of the calibration, so that their
// spread is that of this estimator.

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

}  // namespace wgindex::refit
