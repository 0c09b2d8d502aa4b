#include "tools/refit/level_decision.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace wgindex::refit {
namespace {

// The 95 % points of χ² with 1, 2 and 3 degrees of freedom.
constexpr double CHI_SQUARE_95[] = {3.841, 5.991, 7.815};

std::string shown(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", v);
  return text;
}

void combine(Level& level, double nSub) {
  double weights = 0.0, sum = 0.0;
  for (const std::size_t k : level.combined) {
    const LevelEstimate& e = level.estimates[k];
    const double sigma = std::max(*e.sigma, SIGMA_FLOOR * (nSub + *e.value));
    weights += 1.0 / (sigma * sigma);
    sum += *e.value / (sigma * sigma);
  }
  const double mean = sum / weights;
  for (const std::size_t k : level.combined) {
    const LevelEstimate& e = level.estimates[k];
    const double sigma = std::max(*e.sigma, SIGMA_FLOOR * (nSub + *e.value));
    level.chiSquare += std::pow((*e.value - mean) / sigma, 2);
  }
  const std::size_t freedom = level.combined.size() - 1;
  if (freedom > 0) {
    level.chiSquareLimit = CHI_SQUARE_95[std::min(freedom, std::size(CHI_SQUARE_95)) - 1];
    level.agree = level.chiSquare <= level.chiSquareLimit;
  }
  level.combinedValue = mean;
  level.combinedSigma = 1.0 / std::sqrt(weights);
}

std::string sourceOf(const Level& level) {
  if (level.combined.size() == 1) return level.estimates[level.combined.front()].method;
  std::string text = "the weighted mean of ";
  for (std::size_t j = 0; j < level.combined.size(); ++j) {
    if (j > 0) text += j + 1 < level.combined.size() ? ", " : " and ";
    text += level.estimates[level.combined[j]].method;
  }
  return text;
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

Level decideLevel(std::vector<LevelEstimate> estimates, double dn, double nSub) {
  Level level;
  level.estimates = std::move(estimates);
  level.dn = dn;
  level.tolerance = LEVEL_SHARE_OF_DN * dn;
  for (std::size_t k = 0; k < level.estimates.size(); ++k) {
    if (level.estimates[k].value && level.estimates[k].sigma) level.combined.push_back(k);
  }
  if (level.combined.empty()) {
    level.reason = "no estimate has a value with a calibrated 1-sigma";
    return level;
  }
  combine(level, nSub);
  level.source = sourceOf(level);
  if (!level.agree) {
    level.reason = "the estimates disagree: chi-square " + shown(level.chiSquare) + " above " +
                   shown(level.chiSquareLimit) + ", the 95 % point for " +
                   std::to_string(level.combined.size() - 1) + " degree(s) of freedom";
  } else if (!(dn > 0.0) || !(*level.combinedSigma <= level.tolerance)) {
    level.reason = "its 1-sigma " + shown(*level.combinedSigma) + " exceeds " + shown(level.tolerance) + ", " +
                   shown(LEVEL_SHARE_OF_DN) + " of the guide's dn " + shown(dn);
  } else if (!(*level.combinedValue > 0.0)) {
    level.reason = "it lies at or below the substrate index, where no mode is guided";
  } else {
    level.determined = true;
    level.neffMinusNsub = level.combinedValue;
    level.sigma = *level.combinedSigma;
  }
  return level;
}

}  // namespace wgindex::refit
