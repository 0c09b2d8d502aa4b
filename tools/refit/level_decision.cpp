/*
 * Settles the level in one pass: the usable substrate decays are combined into a weighted mean
 * under the covariance of their copies' misses, the baseline is tested against that mean, and a
 * list of objections is then gone through. The first objection becomes the reason; with none, the
 * mean and its 1-sigma become the level. The combined value and the chi-squares stay in the result
 * even when the level is undetermined.
 */
#include "tools/refit/level_decision.hpp"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace wgindex::refit {
namespace {

using Matrix = Eigen::MatrixXd;
using Vector = Eigen::VectorXd;

// The 95 % points of χ² with 1, 2 and 3 degrees of freedom.
constexpr double CHI_SQUARE_95[] = {CHI_SQUARE_95_ONE, 5.991, 7.815};

std::string shown(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", v);
  return text;
}

bool usable(const LevelEstimate& e) { return e.value && e.sigma; }

// The second moments of the copies' misses of the combined estimates, over
// the copies where each gave one (their own 1-sigma squared on the diagonal,
// and nothing off it, where fewer than two copies gave all), and the
// background's share, common to all. Each variance is at least the floor's.
Matrix missMoments(const Level& level, double nSub) {
  const auto m = static_cast<Eigen::Index>(level.combined.size());
  Matrix moments = Matrix::Zero(m, m);
  // Entry k has to stand for the same copy in every estimate, or the products of misses would pair
  // unrelated errors.
  const std::size_t copies = level.estimates[level.combined.front()].copyValues.size();
  int joint = 0;
  for (std::size_t k = 0; k < copies; ++k) {
    Vector miss(m);
    bool all = true;
    for (Eigen::Index i = 0; i < m; ++i) {
      const LevelEstimate& e = level.estimates[level.combined[static_cast<std::size_t>(i)]];
      // Once one estimate lacks copy k the whole copy is dropped, so that each entry of the matrix
      // is averaged over the same copies.
      all = all && k < e.copyValues.size() && e.copyValues[k] && std::isfinite(*e.copyValues[k]);
      if (all) miss(i) = *e.copyValues[k] - e.copyTruth;
    }
    if (!all) continue;
    // The misses are not centred on their mean, so a bias shared by the sides enters the
    // off-diagonal terms as well as the scatter does.
    moments += miss * miss.transpose();
    ++joint;
  }
  // The product from a single copy has rank one and could not weigh two sides.
  if (joint < 2) {
    moments = Matrix::Zero(m, m);
    for (Eigen::Index i = 0; i < m; ++i) {
      moments(i, i) = std::pow(*level.estimates[level.combined[static_cast<std::size_t>(i)]].sigma, 2);
    }
  } else {
    moments /= joint;
  }
  // One background moves every side alike.
  Vector background = Vector::Zero(m);
  for (Eigen::Index i = 0; i < m; ++i) {
    background(i) = level.estimates[level.combined[static_cast<std::size_t>(i)]].background.value_or(0.0);
  }
  moments += background * background.transpose();
  for (Eigen::Index i = 0; i < m; ++i) {
    const double floor = SIGMA_FLOOR * (nSub + *level.estimates[level.combined[static_cast<std::size_t>(i)]].value);
    // Only the diagonal is raised, which also keeps the matrix from being singular when all the
    // misses are 0. For nSub = 1.45 the floor is about 8.7e-8.
    moments(i, i) = std::max(moments(i, i), floor * floor);
  }
  return moments;
}

// Solves M w = 1 once for the weights and reuses the factorisation for chi-square. Two
// uncorrelated sides of 0.0040 and 0.0044, each with a 1-sigma of 1e-4, give a mean of 0.0042 with
// 1-sigma 7.1e-5; their chi-square is 2 · (2e-4)² / 1e-8 = 8, above 3.841, so they disagree. A
// single estimate comes back as its own mean, with agree left true.
void combine(Level& level, double nSub) {
  const auto m = static_cast<Eigen::Index>(level.combined.size());
  Vector values(m);
  for (Eigen::Index i = 0; i < m; ++i) values(i) = *level.estimates[level.combined[static_cast<std::size_t>(i)]].value;
  const Eigen::FullPivLU<Matrix> moments(missMoments(level, nSub));
  const Vector ones = Vector::Ones(m);
  const Vector weights = moments.solve(ones);
  const double information = ones.dot(weights);
  const double mean = weights.dot(values) / information;
  const Vector residuals = values - mean * ones;
  level.chiSquare = m > 1 ? residuals.dot(moments.solve(residuals)) : 0.0;
  if (m > 1) {
    // Two estimates have one degree of freedom and take entry 0; the index stops at the table's
    // last entry.
    level.chiSquareLimit = CHI_SQUARE_95[std::min<std::size_t>(static_cast<std::size_t>(m - 1), 3) - 1];
    level.agree = level.chiSquare <= level.chiSquareLimit;
  }
  level.combinedValue = mean;
  level.combinedSigma = 1.0 / std::sqrt(information);
}

std::string sourceOf(const Level& level) {
  if (level.combined.size() == 1) return level.estimates[level.combined.front()].method;
  std::string text = "the correlated weighted mean of ";
  for (std::size_t j = 0; j < level.combined.size(); ++j) {
    if (j > 0) text += j + 1 < level.combined.size() ? ", " : " and ";
    text += level.estimates[level.combined[j]].method;
  }
  return text;
}

// Why the level is undetermined; empty when it is not.
std::string reasonAgainst(const Level& level, const LevelEstimate& baseline) {
  // This test comes first because the later ones dereference the combined value and 1-sigma, which
  // are set only when something was combined.
  if (level.combined.empty()) {
    return usable(baseline) ? "no substrate decay has a value with a calibrated 1-sigma, and the refit's baseline "
                              "alone does not give the level (its copies' bias holds only for the calibrated "
                              "guide's shape)"
                            : "no estimate has a value with a calibrated 1-sigma";
  }
  if (!level.agree) {
    return "the substrate decays disagree: chi-square " + shown(level.chiSquare) + " above " +
           shown(level.chiSquareLimit) + ", the 95 % point";
  }
  if (!level.baselineAgrees) {
    return "the refit's baseline disagrees with the substrate decay: chi-square " + shown(*level.baselineChiSquare) +
           " above " + shown(CHI_SQUARE_95_ONE) + ", the 95 % point";
  }
  // Written as negated comparisons so that a NaN counts as a failure. With dn = 0.005 the 1-sigma
  // may be at most 5e-4.
  if (!(level.dn > 0.0) || !(*level.combinedSigma <= level.tolerance)) {
    return "its 1-sigma " + shown(*level.combinedSigma) + " exceeds " + shown(level.tolerance) + ", " +
           shown(LEVEL_SHARE_OF_DN) + " of the guide's dn " + shown(level.dn);
  }
  if (!(*level.combinedValue > 0.0)) return "it lies at or below the substrate index, where no mode is guided";
  return "";
}

}  // namespace

Level givenLevel(double neffMinusNsub) {
  Level level;
  level.given = true;
  level.determined = true;
  level.neffMinusNsub = neffMinusNsub;
  level.source = "given by --neff";
  return level;
}

Level decideLevel(std::vector<LevelEstimate> decays, LevelEstimate baseline, double dn, double nSub) {
  Level level;
  level.estimates = std::move(decays);
  // The baseline goes last, and the loop below stops one short of the end to leave it out of the
  // combination.
  level.estimates.push_back(baseline);
  level.dn = dn;
  level.tolerance = LEVEL_SHARE_OF_DN * dn;
  for (std::size_t k = 0; k + 1 < level.estimates.size(); ++k) {
    if (level.estimates[k].substrate && usable(level.estimates[k])) level.combined.push_back(k);
  }
  if (!level.combined.empty()) {
    combine(level, nSub);
    level.source = sourceOf(level);
    if (usable(baseline)) {
      // The two errors are taken as independent here. A baseline of 0.0042 ± 6e-5 against a level
      // of 0.0040 ± 8e-5 gives 4e-8 / 1e-8 = 4, which is above 3.841 and disagrees.
      level.baselineChiSquare = std::pow(*baseline.value - *level.combinedValue, 2) /
                                (std::pow(*baseline.sigma, 2) + std::pow(*level.combinedSigma, 2));
      level.baselineAgrees = *level.baselineChiSquare <= CHI_SQUARE_95_ONE;
    }
  }
  level.reason = reasonAgainst(level, baseline);
  if (level.reason.empty()) {
    level.determined = true;
    level.neffMinusNsub = level.combinedValue;
    level.sigma = *level.combinedSigma;
  }
  return level;
}

}  // namespace wgindex::refit
