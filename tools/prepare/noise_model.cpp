#include "tools/prepare/noise_model.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/prepare/robust_statistics.hpp"

namespace wgindex::prepare {
namespace {

struct Sums {
  double w = 0, x = 0, y = 0, xx = 0, xy = 0;
  void add(double weight, double signal, double variance) {
    w += weight;
    x += weight * signal;
    y += weight * variance;
    xx += weight * signal * signal;
    xy += weight * signal * variance;
  }
};

// The weighted sum of squares of a - b x about the estimates, up to a
// constant that does not depend on a or b.
double cost(const Sums& s, double a, double b) {
  return a * a * s.w + b * b * s.xx + 2.0 * a * b * s.x - 2.0 * a * s.y - 2.0 * b * s.xy;
}

// The least squares with a >= 0 and b >= 0: the unconstrained solution if it
// keeps both, else the better of those with a or b at 0 (a convex problem's
// minimum lies on the boundary then).
NoiseFit constrainedFit(const Sums& s) {
  const double determinant = s.w * s.xx - s.x * s.x;
  if (determinant > 0.0) {
    const double a = (s.xx * s.y - s.x * s.xy) / determinant, b = (s.w * s.xy - s.x * s.y) / determinant;
    if (a >= 0.0 && b >= 0.0) return {a, b, 0};
  }
  const std::array<NoiseFit, 3> candidates{NoiseFit{std::max(0.0, s.w > 0 ? s.y / s.w : 0.0), 0.0, 0},
                                           NoiseFit{0.0, std::max(0.0, s.xx > 0 ? s.xy / s.xx : 0.0), 0},
                                           NoiseFit{0.0, 0.0, 0}};
  return *std::min_element(candidates.begin(), candidates.end(), [&](const NoiseFit& p, const NoiseFit& q) {
    return cost(s, p.a, p.b) < cost(s, q.a, q.b);
  });
}

}  // namespace

double NoiseFit::at(double signal) const { return std::max(0.0, a + b * signal); }

NoiseFit fitNoise(const std::vector<NoisePoint>& points) {
  std::vector<double> variances;
  for (const NoisePoint& p : points) variances.push_back(p.variance);
  // The first round weighs all alike and leaves none out: a start that
  // knows nothing of the signal would take the shot noise at the peak for
  // outliers. A model of 0 where every estimate is 0 (a frame without
  // noise) weighs all alike too; the floor only keeps the weights finite.
  const double largest = variances.empty() ? 0.0 : *std::max_element(variances.begin(), variances.end());
  const double floor = largest > 0.0 ? 1e-12 * largest : 1.0;
  NoiseFit fit{median(variances), 0.0, 0};
  for (int32_t round = 0; round < NOISE_ROUNDS; ++round) {
    Sums sums;
    int32_t used = 0;
    for (const NoisePoint& p : points) {
      const double model = std::max(fit.at(p.signal), floor);
      const bool far = std::fabs(p.variance - model) > NOISE_CLIP * model * std::sqrt(2.0 / p.dof);
      if (round > 0 && far) continue;
      sums.add(p.dof / (2.0 * model * model), p.signal, p.variance);
      ++used;
    }
    if (used < 2) break;
    fit = constrainedFit(sums);
    fit.used = used;
  }
  return fit;
}

RunNoise runNoise(const NoiseFit& fit, const std::vector<LineShift>& shifts, const std::vector<double>& scales,
                  int32_t binFactor) {
  const double n = static_cast<double>(shifts.size());
  double gain = 0.0, litGain = 0.0;
  for (std::size_t j = 0; j < shifts.size(); ++j) {
    const double c = binnedGain(shifts[j], binFactor);
    gain += c;
    litGain += scales[j] * c;
  }
  const double norm = (n * binFactor) * (n * binFactor);
  return {fit.a * gain / norm, fit.b * litGain / norm};
}

double agreementFactor(int32_t tailPairs) {
  const double error = 0.5 * std::sqrt(3.0 / std::max(1, tailPairs));
  return std::max(AGREEMENT_FLOOR, 1.0 + AGREEMENT_ERRORS * error);
}

}  // namespace wgindex::prepare
