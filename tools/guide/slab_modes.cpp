/*
 * V drives both results: it caps the bracket bisected for a mode's u, and its number of π/2 steps
 * gives the mode count.
 */
#include "tools/guide/slab_modes.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wgindex::guide {
namespace {

// 200 halvings of an interval of π/2 reach the last bit of a double.
constexpr int HALVINGS = 200;

double waveNumber(const StepIndexSlab& s) { return 2.0 * std::numbers::pi / s.lambda; }

}  // namespace

double normalisedFrequency(const StepIndexSlab& s) {
  return waveNumber(s) * s.halfWidth * std::sqrt(s.core * s.core - s.cladding * s.cladding);
}

double exactSlabIndex(const StepIndexSlab& s, int m) {
  const double V = normalisedFrequency(s);
  const auto mismatch = [&](double u) {
    const double v = std::sqrt(std::max(V * V - u * u, 0.0));
    // Multiplying the relation through by cos u or sin u removes its poles, so a sign change marks
    // the root.
    return m % 2 == 0 ? u * std::sin(u) - v * std::cos(u) : -u * std::cos(u) - v * std::sin(u);
  };
  double lo = m * std::numbers::pi / 2;
  // An m at or beyond the mode count puts V below lo, leaving no valid bracket.
  double hi = std::min((m + 1) * std::numbers::pi / 2, V);
  for (int i = 0; i < HALVINGS; ++i) {
    const double mid = 0.5 * (lo + hi);
    (mismatch(lo) < 0) == (mismatch(mid) < 0) ? lo = mid : hi = mid;
  }
  const double kappa = lo / s.halfWidth;
  return std::sqrt(s.core * s.core - kappa * kappa / (waveNumber(s) * waveNumber(s)));
}

int exactSlabModeCount(const StepIndexSlab& s) {
  // Core 1.50, cladding 1.45, half-width 2, λ = 1: V ≈ 4.83, 2V/π ≈ 3.07, so four modes.
  return static_cast<int>(std::floor(2.0 * normalisedFrequency(s) / std::numbers::pi)) + 1;
}

}  // namespace wgindex::guide
