/*
 * Finds medians by partial selection, without a full sort, and builds the spread from two such
 * medians.
 */
#include "tools/prepare/robust_statistics.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace wgindex::prepare {

double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  if (values.size() % 2 == 1) return *middle;
  // nth_element leaves the lower half unordered before middle, so its largest is the other middle
  // value: 4, 1, 3, 2 gives 0.5 * (3 + 2) = 2.5.
  return 0.5 * (*middle + *std::max_element(values.begin(), middle));
}

double robustSigma(const std::vector<double>& values) {
  const double centre = median(values);
  std::vector<double> deviations;
  deviations.reserve(values.size());
  for (const double v : values) deviations.push_back(std::fabs(v - centre));
  return MAD_TO_SIGMA * median(std::move(deviations));
}

}  // namespace wgindex::prepare
