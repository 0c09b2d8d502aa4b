#pragma once
// Golden-section search for the minimum of a function that is unimodal on a
// bracket: each section keeps the part of the bracket that holds the lower of
// two interior values and shrinks it by 0.618, reusing one value.

#include <cmath>

namespace wgindex::tools {

struct Bracket {
  double low = 0.0;
  double high = 0.0;
  double middle() const { return (low + high) / 2.0; }
};

template <class Function>
Bracket goldenSection(const Function& f, double low, double high, int sections) {
  const double shrink = (std::sqrt(5.0) - 1.0) / 2.0;
  double a = low;
  double b = high;
  double c = b - shrink * (b - a);
  double d = a + shrink * (b - a);
  double fc = f(c);
  double fd = f(d);
  for (int i = 0; i < sections; ++i) {
    if (fc < fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - shrink * (b - a);
      fc = f(c);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + shrink * (b - a);
      fd = f(d);
    }
  }
  return {a, b};
}

}  // namespace wgindex::tools
