#pragma once
// The Gaussian factors exp(-x(3) (xSmooth(i) - x(4))^2) of the points of the
// fitted range for one (x(3), x(4)) pair.
//
// The factors depend on nothing but that pair and the positions, and the
// positions do not change during a fit. A trial that moves only the baseline or
// the amplitude therefore finds the factors of the point it starts from here, bit
// for bit as they would be computed again. The pair is compared by its bits, so
// a held factor is only ever reused for the very arguments it was computed from.
// Valid within one fit: the fit clears it when it starts.

#include <bit>
#include <cstdint>

#include "numeric/one_based_array.hpp"

namespace wgindex {

class ModelExponentials {
 public:
  void clear() { holdsPair_ = false; }

  // Makes the pair the one held. True when its factors are already stored;
  // false when the caller must now compute and store them for the whole range.
  bool claim(float x3, float x4) {
    ++claims_;
    const uint32_t key3 = std::bit_cast<uint32_t>(x3);
    const uint32_t key4 = std::bit_cast<uint32_t>(x4);
    if (holdsPair_ && key3 == key3_ && key4 == key4_) return true;
    ++refills_;
    holdsPair_ = true;
    key3_ = key3;
    key4_ = key4;
    return false;
  }

  long double& operator()(int32_t i) { return factors_(i); }

  // How often a pair was claimed, and how often its factors had to be computed.
  int64_t claims() const { return claims_; }
  int64_t refills() const { return refills_; }

 private:
  OneBasedArray<long double, MAX_POINTS> factors_;
  bool holdsPair_ = false;
  uint32_t key3_ = 0;
  uint32_t key4_ = 0;
  int64_t claims_ = 0;
  int64_t refills_ = 0;
};

}  // namespace wgindex
