#include "tools/advise/multiplier_search.hpp"

#include <algorithm>
#include <cmath>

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

  const double shrink = (std::sqrt(5.0) - 1.0) / 2.0;
  double a = gridPoint(best - 1);
  double b = gridPoint(best + 1);
  double c = b - shrink * (b - a);
  double d = a + shrink * (b - a);
  double scoreC = at(c);
  double scoreD = at(d);
  for (int i = 0; i < GOLDEN_SECTIONS; ++i) {
    if (scoreC < scoreD) {
      b = d;
      d = c;
      scoreD = scoreC;
      c = b - shrink * (b - a);
      scoreC = at(c);
    } else {
      a = c;
      c = d;
      scoreC = scoreD;
      d = a + shrink * (b - a);
      scoreD = at(d);
    }
  }
  // The grid point itself may still beat the bracket's interior.
  const double refined = (a + b) / 2.0;
  return std::pow(10.0, at(refined) <= bestScore ? refined : gridPoint(best));
}

}  // namespace wgindex::advise
