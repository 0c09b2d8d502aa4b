#pragma once
// The level of n(x): given, measured by the substrate decay and checked
// against the refit's baseline (level_estimate.hpp), or undetermined.
//
// decideLevel(decays, baseline, dn, nSub) combines the substrate decays that
// have a value and a calibrated 1-sigma by generalised least squares, the
// covariance M the second moments of their copies' misses (over the copies
// where each gave one) plus the background's share, one background moving
// both sides alike: the sides' estimates share the copies' guide, noise model
// and smoothing and the frame's background, so their errors are correlated,
// and weighting them as independent would claim a 1-sigma that their shared
// bias does not have. The
// level is 1ᵀM⁻¹v / 1ᵀM⁻¹1 with 1-sigma (1ᵀM⁻¹1)^(−1/2). The decays agree when
// χ² = rᵀ M⁻¹ r of their residuals r is at most the 95 % point of χ² with
// m − 1 degrees of freedom (3.84 for two sides): estimates each right to its
// 1-sigma disagree more in one case of twenty; otherwise one is wrong beyond
// its 1-sigma, the run cannot tell which, and the level is undetermined.
//
// The refit's baseline, when it has a value and a calibrated 1-sigma, must
// agree with the decays' level (the χ² of their difference over both
// variances at most 3.84), or the level is undetermined; it is not combined
// and never gives the level alone. Its copies' bias depends on the shape of
// the calibrated guide, which the range over the mode's core does not fix:
// where that guide was off, its 1-sigma missed by up to five of itself
// (tools/refit/eval/evaluate_level.sh), while the substrate decay holds
// whatever the guide's shape.
//
// The level is determined when its 1-sigma is at most LEVEL_SHARE_OF_DN of the
// guide's height dn (the calibrated guide's) and it lies above nSub (a guided
// mode). A tenth of dn: a level off by that moves every n(x) by a tenth of the
// guide's height, so the profile still tells the guide's height above its
// substrate to 10 % at one sigma; a coarser level would make n(x) little more
// than nSub plus δ, which profile.csv gives anyway. Its 1-sigma then joins n's
// band in every row, the same share in each: one level moves them all.
//
// givenLevel(neffMinusNsub) is the level of a given neff (--neff): exact.
// A 1-sigma below SIGMA_FLOOR · (nSub + level) is taken as that: a 32-bit
// index holds no more.

#include <optional>
#include <string>
#include <vector>

#include "tools/refit/level_estimate.hpp"

namespace wgindex::refit {

inline constexpr double LEVEL_SHARE_OF_DN = 0.1;
// The 95 % point of χ² with one degree of freedom.
inline constexpr double CHI_SQUARE_95_ONE = 3.841;
inline constexpr double SIGMA_FLOOR = 6e-8;

struct Level {
  bool given = false;
  bool determined = false;
  std::optional<double> neffMinusNsub;  // when determined or given
  double sigma = 0.0;
  double dn = 0.0;         // the guide's height the tolerance is a share of (0: none)
  double tolerance = 0.0;  // LEVEL_SHARE_OF_DN · dn
  std::vector<LevelEstimate> estimates;  // the decays, then the baseline
  std::vector<std::size_t> combined;     // of the estimates, the decays with a value and a sigma
  double chiSquare = 0.0;                // among them
  double chiSquareLimit = 0.0;           // 0 with fewer than two
  bool agree = true;
  std::optional<double> combinedValue;  // the decays' level, agreeing or not
  std::optional<double> combinedSigma;
  std::optional<double> baselineChiSquare;  // of the baseline against that level
  bool baselineAgrees = true;
  std::string source;  // how it was had, in a phrase
  std::string reason;  // why it is undetermined
};

Level givenLevel(double neffMinusNsub);

Level decideLevel(std::vector<LevelEstimate> decays, LevelEstimate baseline, double dn, double nSub);

}  // namespace wgindex::refit
