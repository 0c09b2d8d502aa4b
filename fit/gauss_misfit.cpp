#include "fit/gauss_misfit.hpp"

#include <cmath>

#include "numeric/floating_point.hpp"
#include "numeric/math_functions.hpp"

namespace wgindex {
namespace {

// exp(-w), w = x(3) (xs - x(4))^2: the Gaussian factor of the model at one
// position. u and w stay extended; nothing is rounded before the exponential.
long double gaussFactor(float xs, float x3, float x4) {
  const long double u = ext(xs) - x4;
  const long double w = ext(x3) * u * u;
  return checkedExp(-w);
}

// m = nn2 - nn1, one less than the number of points of the range. The difference
// is taken as the 32-bit subtraction does it, wrapping for an absurd range
// instead of leaving the integer range.
int32_t rangeDivisor(int32_t nn1, int32_t nn2) {
  return static_cast<int32_t>(static_cast<uint32_t>(nn2) - static_cast<uint32_t>(nn1));
}

// The misfit, with factorAt(i) giving the Gaussian factor of point i. Both sums
// are stored after each addition; the sum of squares is built in result itself.
template <class FactorAt>
void accumulateMisfit(float x1, float x2, float& result, const MisfitData& data,
                      FactorAt factorAt) {
  result = 0.0f;
  float deltaSum = 0.0f;
  if (data.nn1 <= data.nn2) {
    for (int32_t i = data.nn1; i <= data.nn2; ++i) {
      // The model value and the residual stay extended within the point.
      const long double g = ext(x1) + ext(x2) * factorAt(i);
      const long double r = ext(data.deltaN(i)) - g;
      deltaSum = round32(ext(deltaSum) + data.deltaN(i));
      result = round32(ext(result) + r * r);
    }
  }
  const int32_t m = rangeDivisor(data.nn1, data.nn2);
  result = round32(ext(result) / m);
  deltaSum = round32(ext(deltaSum) / m);
  // The root of the stored mean square. The mean index difference counts by its
  // magnitude: with a signed mean a range of negative index differences would
  // give negative misfits, and the search, which keeps the lower value, would
  // climb to ever worse fits. A zero mean is a division by zero and ends the run.
  result = round32(checkedSqrt(ext(result)) / std::fabs(ext(deltaSum)));
}

}  // namespace

void gaussMisfit(int32_t&, const ParamVector& x, float& result, const MisfitData& data) {
  const float x3 = x(3);
  const float x4 = x(4);
  accumulateMisfit(x(1), x(2), result, data,
                   [&](int32_t i) { return gaussFactor(data.xSmooth(i), x3, x4); });
}

void gaussMisfit(int32_t&, const ParamVector& x, float& result, const MisfitData& data,
                 ModelExponentials& factors) {
  const float x3 = x(3);
  const float x4 = x(4);
  if (factors.claim(x3, x4)) {
    accumulateMisfit(x(1), x(2), result, data, [&](int32_t i) { return factors(i); });
  } else {
    accumulateMisfit(x(1), x(2), result, data, [&](int32_t i) {
      return factors(i) = gaussFactor(data.xSmooth(i), x3, x4);
    });
  }
}

}  // namespace wgindex
