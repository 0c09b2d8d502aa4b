#include "tools/refit/index_relation.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include "runfiles/reconstruction_rules.hpp"

namespace wgindex::refit {
namespace {

// The root r of (nSub + r)² = nSub² + q, written so that it keeps its digits
// when q is small beside nSub², as it always is here; NaN when no real index
// has that square.
double rootAboveSubstrate(double q, double nSub) {
  const double square = nSub * nSub + q;
  if (!(square >= 0.0)) return std::numeric_limits<double>::quiet_NaN();
  return q / (std::sqrt(square) + nSub);
}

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

double baselineForEffectiveIndex(double neff, double nSub) {
  return waveNumberRatio() * (nSub - neff) * (nSub + neff) / (2.0 * nSub);
}

}  // namespace wgindex::refit
