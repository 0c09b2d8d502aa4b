#include "tools/guide/index_relation.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include "numeric/floating_point.hpp"
#include "runfiles/reconstruction_rules.hpp"

namespace wgindex::guide {
namespace {

// The root r of (n0 + r)² = n0² + q, written so that it keeps its digits
// when q is small beside n0², as it always is here; NaN when no real index
// has that square.
double rootAboveSubstrate(double q, double n0) {
  const double square = n0 * n0 + q;
  if (!(square >= 0.0)) return std::numeric_limits<double>::quiet_NaN();
  return q / (std::sqrt(square) + n0);
}

double vacuumWaveNumber(double lambda) { return 2.0 * std::numbers::pi / lambda; }

}  // namespace

double waveNumberRatio() {
  const double ratio = 2.0 * std::numbers::pi / runfiles::TWO_PI_AS_WRITTEN;
  return ratio * ratio;
}

double effectiveIndexAboveSubstrate(double baseline, double nSub) {
  return rootAboveSubstrate(-2.0 * nSub * baseline / waveNumberRatio(), nSub);
}

double effectiveIndexSlope(double baseline, double nSub) {
  const double neff = nSub + effectiveIndexAboveSubstrate(baseline, nSub);
  return -nSub / (waveNumberRatio() * neff);
}

double baselineForEffectiveIndex(double neff, double nSub) { return indexDifference(nSub, neff, nSub); }

double indexDifference(double n, double neff, double nSub) {
  return waveNumberRatio() * (n - neff) * (n + neff) / (2.0 * nSub);
}

double localIndex(double delta, double neff, double nSub) {
  return neff + rootAboveSubstrate(2.0 * nSub * delta / waveNumberRatio(), neff);
}

double substrateDecayRate(double neff, double nSub, double lambda) {
  return vacuumWaveNumber(lambda) * std::sqrt((neff - nSub) * (neff + nSub));
}

double effectiveIndexFromDecay(double rate, double nSub, double lambda) {
  const double ratio = rate / vacuumWaveNumber(lambda);
  return rootAboveSubstrate(ratio * ratio, nSub);
}

ProgramScale programScale(float lambda, float nSub) {
  ProgramScale s;
  s.waveNumber = round32(ext(runfiles::TWO_PI_AS_USED) / lambda);
  s.indexScale = round32(ext(nSub) * s.waveNumber * s.waveNumber * 2.0L);
  return s;
}

double programWaveNumberRatio(double k0, float nSub, const ProgramScale& scale) {
  return k0 * k0 * 2.0 * nSub / scale.indexScale;
}

double idealIndexDifference(double n, double neff, double k0, const ProgramScale& scale) {
  // The curvature −E″/E of the true field, over the program's scale.
  return k0 * k0 * (n * n - neff * neff) / scale.indexScale;
}

}  // namespace wgindex::guide
