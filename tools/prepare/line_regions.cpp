/*
 * Splits a line into core and far tails by walking outwards from its brightest sample, and counts
 * or copies the samples of such runs.
 */
#include "tools/prepare/line_regions.hpp"

#include <algorithm>

namespace wgindex::prepare {
namespace {

// An empty tail's length can be below zero, and unclipped would take samples from the other tail.
int32_t nonNegative(int32_t v) { return std::max(0, v); }

}  // namespace

int32_t LineTails::samples() const { return nonNegative(left.length()) + nonNegative(right.length()); }

int32_t LineTails::pairs() const { return nonNegative(left.length() - 1) + nonNegative(right.length() - 1); }

// For 0 1 6 10 6 1 0 half-way is 5, the core 2 ... 4 and the guard 3, so both tails are empty.
LineRegions lineRegions(const std::vector<double>& line) {
  LineRegions r;
  const auto n = static_cast<int32_t>(line.size());
  const auto [low, high] = std::minmax_element(line.begin(), line.end());
  r.peak = static_cast<int32_t>(high - line.begin());
  const double halfway = *low + 0.5 * (*high - *low);
  const auto inside = [&](int32_t k) { return line[static_cast<std::size_t>(k)] >= halfway; };
  r.core = {r.peak, r.peak};
  while (r.core.first > 0 && inside(r.core.first - 1)) --r.core.first;
  while (r.core.last < n - 1 && inside(r.core.last + 1)) ++r.core.last;
  const int32_t guard = r.core.length();
  r.tails = {{0, r.core.first - guard - 1}, {r.core.last + guard + 1, n - 1}};
  return r;
}

std::vector<double> samplesOf(const std::vector<double>& line, const SampleRun& run) {
  if (run.empty()) return {};
  return {line.begin() + run.first, line.begin() + run.last + 1};
}

}  // namespace wgindex::prepare
