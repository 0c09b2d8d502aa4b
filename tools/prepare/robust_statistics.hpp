#pragma once
// Estimates that a few wild values do not move: the median, and the spread
// of a normal distribution from the median absolute deviation.

#include <vector>

namespace wgindex::prepare {

// For a normal distribution the median absolute deviation is 0.6745 sigma.
inline constexpr double MAD_TO_SIGMA = 1.482602218505602;

// 0 for no values; of an even count, the mean of the two middle ones.
double median(std::vector<double> values);

// MAD_TO_SIGMA times the median of |v - median(v)|.
double robustSigma(const std::vector<double>& values);

}  // namespace wgindex::prepare
