#include "tools/advise/multiplier_search.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/golden_section.hpp"

namespace wgindex::advise {
namespace {

// Each golden section shrinks the bracket by 0.618; 50 of them take a bracket
// of two grid steps below 1e-10 in log10 p, far below what s can show.
constexpr int GOLDEN_SECTIONS = 50;

}  // namespace

double minimiseOverMultiplier(const std::function<double(double)>& score, double low, double high,
                              int gridPerDecade) {
  const double logLow = std::log10(low);
  const double logHigh = std::log10(high);
  // Finite ends bound the grid: doubles span some 630 decades.
  if (!std::isfinite(logLow) || !std::isfinite(logHigh) || !(logHigh > logLow)) {
    throw std::domain_error("the samples give the smoothing no finite range of multipliers to search");
  }
  const int steps = std::max(3, static_cast<int>(std::ceil((logHigh - logLow) * gridPerDecade)));
  const auto gridPoint = [&](int k) { return logLow + (logHigh - logLow) * k / steps; };
  const auto at = [&score](double logP) { return score(std::pow(10.0, logP)); };

  int best = 1;
  double bestScore = at(gridPoint(1));
  for (int k = 2; k < steps; ++k) {
    const double v = at(gridPoint(k));
    if (v < bestScore) {
      best = k;
      bestScore = v;
    }
  }

  const tools::Bracket bracket = tools::goldenSection(at, gridPoint(best - 1), gridPoint(best + 1), GOLDEN_SECTIONS);
  // The grid point itself may still beat the bracket's interior.
  const double refined = bracket.middle();
  return std::pow(10.0, at(refined) <= bestScore ? refined : gridPoint(best));
}

}  // namespace wgindex::advise
