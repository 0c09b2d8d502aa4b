/*
 * Refuses a measured line whose values or span a run's 32-bit reals cannot hold, naming the sample
 * at fault.
 */
#include "tools/prepare/line_scale.hpp"

#include <algorithm>
#include <cmath>

#include "runfiles/run_range.hpp"
#include "tools/common/number_text.hpp"

namespace wgindex::prepare {
namespace {

using tools::shownNumber;

std::string at(const MeasuredLine& line, std::size_t k) {
  return line.source.string() + " " + line.placeOf(static_cast<int32_t>(k));
}

}  // namespace

void checkLineScale(const MeasuredLine& line) {
  const std::vector<double>& v = line.mean;
  // Looked for first, since a NaN has no order and would spoil the minimum and maximum below.
  const auto notFinite = std::find_if(v.begin(), v.end(), [](double x) { return !std::isfinite(x); });
  if (notFinite != v.end()) {
    throw InputError(at(line, static_cast<std::size_t>(notFinite - v.begin())) + ": the value " +
                     shownNumber(*notFinite) + " is not a finite number");
  }
  if (v.empty()) return;
  const auto [low, high] = std::minmax_element(v.begin(), v.end());
  // A difference too large for a double becomes infinite and is still refused here.
  if (*high - *low <= runfiles::RUN_REAL_MAX) return;
  // Names the extreme farther from zero: of -1e39 and 10 it is the low one.
  const bool highFarther = std::fabs(*high) >= std::fabs(*low);
  const auto far = static_cast<std::size_t>((highFarther ? high : low) - v.begin());
  throw InputError(at(line, far) + ": the value " + shownNumber(v[far]) + " spreads the line over " +
                   shownNumber(*high - *low) + ", from " + shownNumber(*low) + " to " + shownNumber(*high) +
                   ", more than the largest 32-bit real a run holds, " + shownNumber(runfiles::RUN_REAL_MAX) +
                   "; scale the values down");
}

}  // namespace wgindex::prepare
