#pragma once
// Where sample i of dfield.dat lies: i times the spacing dx, one product
// rounded to 32 bits (never a running sum; the index is exact as a real), so
// the first sample lies at dx, not at 0. The program positions its samples so,
// and every tool that lines up dfield.dat with the run's positions asks this.
// Changing it breaks stored runs.

#include <cstdint>

#include "numeric/floating_point.hpp"

namespace wgindex::runfiles {

inline float samplePosition(int32_t i, float dx) {
  return round32(static_cast<long double>(i) * dx);
}

}  // namespace wgindex::runfiles
