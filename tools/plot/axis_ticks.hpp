#pragma once
// Tick values for an axis: steps of 1, 2 or 5 times a power of ten, about
// `aim` of them over [low, high]; the axis is widened to whole steps.
//
// Accepts low <= high, both finite (std::domain_error otherwise); an empty
// span is widened around its value.

#include <string>
#include <vector>

namespace wgindex::plot {

struct AxisTicks {
  double low = 0.0;   // the axis' ends, on whole steps
  double high = 1.0;
  double step = 1.0;
  std::vector<double> values;
};

AxisTicks axisTicks(double low, double high, int aim);

// A tick value with as many decimals as the step needs ("0.05", "-2", "250").
std::string tickLabel(double value, double step);

}  // namespace wgindex::plot
