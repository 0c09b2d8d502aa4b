#include "tools/prepare/line_shift.hpp"

#include <cmath>
#include <vector>

namespace wgindex::prepare {
namespace {

// Keys' cubic convolution kernel with a = -1/2, at distance t from a sample.
double keys(double t) {
  t = std::fabs(t);
  if (t <= 1.0) return (1.5 * t - 2.5) * t * t + 1.0;
  if (t < 2.0) return ((-0.5 * t + 2.5) * t - 4.0) * t + 2.0;
  return 0.0;
}

// The weights a run of f shifted samples gives pixels firstTap ... f - 1 + lastTap.
std::vector<double> binWeights(const LineShift& shift, int32_t f) {
  std::vector<double> w(static_cast<std::size_t>(f + shift.lastTap() - shift.firstTap()), 0.0);
  for (int32_t k = 0; k < f; ++k) {
    for (int32_t m = shift.firstTap(); m <= shift.lastTap(); ++m) {
      w[static_cast<std::size_t>(k + m - shift.firstTap())] += shift.weight(m);
    }
  }
  return w;
}

}  // namespace

LineShift lineShift(double delta) {
  LineShift s;
  const double whole = std::floor(delta);
  s.whole = static_cast<int32_t>(whole);
  s.fraction = delta - whole;
  if (s.fraction == 0.0) return s;
  for (int32_t m = -1; m <= 2; ++m) s.weights[static_cast<std::size_t>(m + 1)] = keys(s.fraction - m);
  return s;
}

double binnedGain(const LineShift& shift, int32_t f) {
  double sum = 0.0;
  for (const double w : binWeights(shift, f)) sum += w * w;
  return sum;
}

double differenceGain(const LineShift& shift) {
  // The difference of samples k + 1 and k weighs pixel p by w(p - 1) - w(p).
  double sum = 0.0;
  for (int32_t p = shift.firstTap(); p <= shift.lastTap() + 1; ++p) {
    const double later = p - 1 >= shift.firstTap() ? shift.weight(p - 1) : 0.0;
    const double now = p <= shift.lastTap() ? shift.weight(p) : 0.0;
    sum += (later - now) * (later - now);
  }
  return 0.5 * sum;
}

}  // namespace wgindex::prepare
