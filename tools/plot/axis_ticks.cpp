#include "tools/plot/axis_ticks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace wgindex::plot {
namespace {

// Ticks that fall on a whole step up to rounding: a step of 0.1 does not
// divide 0.3 exactly.
constexpr double ON_STEP = 1e-9;

double niceStep(double span, int aim) {
  const double raw = span / aim;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0}) {
    if (m * power >= raw) return m * power;
  }
  return 10.0 * power;
}

}  // namespace

AxisTicks axisTicks(double low, double high, int aim) {
  // Finite ends bound the ticks: the step is at least a share 1/aim of the
  // span, so there are at most aim + 2 of them.
  if (!std::isfinite(low) || !std::isfinite(high)) throw std::domain_error("no finite values to lay an axis by");
  if (!(high > low)) {
    const double pad = low == 0.0 ? 1.0 : std::abs(low) * 0.1;
    low -= pad;
    high += pad;
  }
  AxisTicks ticks;
  ticks.step = niceStep(high - low, aim);
  ticks.low = std::floor(low / ticks.step + ON_STEP) * ticks.step;
  ticks.high = std::ceil(high / ticks.step - ON_STEP) * ticks.step;
  const auto count = static_cast<long>(std::llround((ticks.high - ticks.low) / ticks.step));
  for (long k = 0; k <= count; ++k) {
    const double v = ticks.low + static_cast<double>(k) * ticks.step;
    ticks.values.push_back(std::abs(v) < ON_STEP * ticks.step ? 0.0 : v);
  }
  return ticks;
}

std::string tickLabel(double value, double step) {
  const int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - ON_STEP)));
  char text[40];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace wgindex::plot
