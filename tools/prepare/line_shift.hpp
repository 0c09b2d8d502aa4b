#pragma once
// A line moved along itself by a fraction of a sample: cubic convolution
// (Keys' kernel, a = -1/2), which passes through the samples, reproduces a
// quadratic exactly and misses a smooth mode by a fourth-order term, where
// linear interpolation would flatten its peak by up to an eighth of a
// sample's second difference.
//
// The shifted line's value at sample k is sum over m = -1 ... 2 of
// weight(m) * line[k + whole + m]; with no fraction only m = 0, weight 1.
//
// Interpolation mixes neighbouring pixels, so the shifted samples' noise is
// smaller and correlated. For independent pixels of variance s^2 along one
// line:
//  - the mean of f neighbouring shifted samples (a bin) has variance
//    s^2 * binnedGain(f) / f^2: binnedGain is the sum of the squared
//    weights that the bin gives each pixel (f for no shift);
//  - a neighbouring difference has variance 2 s^2 * differenceGain (1 for no
//    shift).

#include <array>
#include <cstdint>

namespace wgindex::prepare {

struct LineShift {
  int32_t whole = 0;
  double fraction = 0.0;                     // in [0, 1)
  std::array<double, 4> weights{0, 1, 0, 0};  // of the pixels whole - 1 ... whole + 2
  int32_t firstTap() const { return fraction == 0.0 ? 0 : -1; }
  int32_t lastTap() const { return fraction == 0.0 ? 0 : 2; }
  double weight(int32_t m) const { return weights[static_cast<std::size_t>(m + 1)]; }
};

// The shift that reads a line at k + delta for sample k.
LineShift lineShift(double delta);

// The shifted line at sample k; every tap must lie within the line.
template <class Pixels>
double shiftedValue(const Pixels& line, const LineShift& shift, int32_t k) {
  double v = 0.0;
  for (int32_t m = shift.firstTap(); m <= shift.lastTap(); ++m) {
    v += shift.weight(m) * line[static_cast<std::size_t>(k + shift.whole + m)];
  }
  return v;
}

double binnedGain(const LineShift& shift, int32_t f);
double differenceGain(const LineShift& shift);

}  // namespace wgindex::prepare
