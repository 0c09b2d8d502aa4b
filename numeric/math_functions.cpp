#include "numeric/math_functions.hpp"

#include <cmath>

#include "numeric/run_exit.hpp"

namespace wgindex {
namespace {

// The exponential's argument is judged by its product with log2(e): at 16384
// or more the result leaves the extended range; at -16384 or less it is below
// the smallest extended value and is taken as 0.
constexpr long double LOG2_E = 1.442695040888963407359924681001892137L;
constexpr long double EXPONENT_LIMIT = 16384.0L;

}  // namespace

long double checkedSqrt(long double x) {
  if (x < 0.0L) mathError(MathError::SqrtDomain);
  return std::sqrt(x);
}

long double checkedExp(long double x) {
  const long double scaled = x * LOG2_E;
  if (scaled >= EXPONENT_LIMIT) mathError(MathError::ExpOverflow);
  if (scaled <= -EXPONENT_LIMIT) return 0.0L;
  const long double result = std::exp(x);
  if (std::isinf(result)) mathError(MathError::ExpOverflow);
  return result;
}

}  // namespace wgindex
