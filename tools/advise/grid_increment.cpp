#include "tools/advise/grid_increment.hpp"

#include <cmath>

#include "numeric/floating_point.hpp"
#include "numeric/one_based_array.hpp"

namespace wgindex::advise {
namespace {

constexpr double SHARE_OF_SPACING = 0.2;

// The three-significant-digit step just below v.
double thirdDigitUnit(double v) { return std::pow(10.0, std::floor(std::log10(v)) - 2.0); }

}  // namespace

int32_t gridPointCount(float firstX, float lastX, float increment) {
  // The program divides the extended difference of the stored positions and
  // truncates the quotient; K is one less, formed from M stored as a float.
  const long double quotient = (ext(lastX) - firstX) / increment;
  if (quotient >= static_cast<long double>(INT32_MAX)) return INT32_MAX;
  const auto wholeIncrements = static_cast<int32_t>(quotient);
  return static_cast<int32_t>(ext(static_cast<float>(wholeIncrements)) - 1.0L);
}

float suggestIncrement(float dx, float firstX, float lastX) {
  const double fifth = SHARE_OF_SPACING * dx;
  const double fifthUnit = thirdDigitUnit(fifth);
  const auto rounded = static_cast<float>(std::round(fifth / fifthUnit) * fifthUnit);
  if (gridPointCount(firstX, lastX, rounded) <= MAX_POINTS) return rounded;
  // K <= MAX_POINTS needs at least MAX_POINTS + 1 whole increments less.
  const double smallest = (static_cast<double>(lastX) - firstX) / (MAX_POINTS + 1);
  const double unit = thirdDigitUnit(smallest);
  double candidate = std::ceil(smallest / unit) * unit;
  while (gridPointCount(firstX, lastX, static_cast<float>(candidate)) > MAX_POINTS) candidate += unit;
  return static_cast<float>(candidate);
}

}  // namespace wgindex::advise
