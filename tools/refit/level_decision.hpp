#pragma once
// The level of n(x): given, combined from calibrated estimates that agree
// (level_estimate.hpp), or undetermined.
//
// decideLevel(estimates, dn) combines the estimates that have a value and a
// calibrated 1-sigma by their inverse-variance weighted mean when they agree:
// when the χ² of their misses from it, Σ ((v_i − v̄) / σ_i)², is at most the
// 95 % point of χ² with m − 1 degrees of freedom (3.84 for two estimates, 5.99
// for three): estimates each right to its 1-sigma disagree more in one case of
// twenty. The mean's 1-sigma is (Σ 1/σ_i²)^(−1/2). Estimates that do not agree
// leave the level undetermined: one of them is wrong beyond its 1-sigma, and
// the run cannot tell which.
//
// The level is determined when that 1-sigma is at most LEVEL_SHARE_OF_DN of
// the guide's height dn (the calibrated guide's) and the level lies above
// nSub (a guided mode). A tenth of dn: a level off by that moves every n(x)
// by a tenth of the guide's height, so the profile still tells the guide's
// height above its substrate to 10 % at one sigma; a coarser level would make
// n(x) little more than nSub plus δ, which profile.csv gives anyway. Its
// 1-sigma then joins n's band in every row, the same share in each: one level
// moves them all together.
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
inline constexpr double SIGMA_FLOOR = 6e-8;

struct Level {
  bool given = false;
  bool determined = false;
  std::optional<double> neffMinusNsub;  // when determined or given
  double sigma = 0.0;
  double dn = 0.0;         // the guide's height the tolerance is a share of (0: none)
  double tolerance = 0.0;  // LEVEL_SHARE_OF_DN · dn
  std::vector<LevelEstimate> estimates;
  std::vector<std::size_t> combined;  // of the estimates, those with a value and a sigma
  double chiSquare = 0.0;
  double chiSquareLimit = 0.0;  // 0 with fewer than two
  bool agree = true;
  std::optional<double> combinedValue;  // the weighted mean, agreeing or not
  std::optional<double> combinedSigma;
  std::string source;  // how it was had, in a phrase
  std::string reason;  // why it is undetermined
};

Level givenLevel(double neffMinusNsub);

Level decideLevel(std::vector<LevelEstimate> estimates, double dn, double nSub);

}  // namespace wgindex::refit
