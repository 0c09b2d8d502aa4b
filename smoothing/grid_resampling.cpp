#include "smoothing/grid_resampling.hpp"

#include <cstdio>
#include <string_view>

#include "numeric/floating_point.hpp"
#include "textio/run_error.hpp"

namespace wgindex {
namespace {

// 2^31: a quotient truncates into the 32-bit signed range exactly when it lies
// strictly between -2^31 - 1 and 2^31.
constexpr long double INT32_LIMIT = 2147483648.0L;

// M, the whole increments from the first knot to the last. The quotient is
// tested before it is converted: converting a value beyond the range would be
// an invalid operation.
int32_t wholeIncrements(long double quotient) {
  if (!(quotient > -INT32_LIMIT - 1.0L && quotient < INT32_LIMIT)) {
    refuseRun(
        "the increment gives a count of increments beyond the 32-bit range "
        "-2147483648 to 2147483647");
  }
  return static_cast<int32_t>(quotient);
}

[[noreturn]] void refuseGridPoints(int32_t count) {
  char message[96];
  const int length = std::snprintf(
      message, sizeof message, "the increment needs %d grid points, more than the %d a run holds",
      static_cast<int>(count), static_cast<int>(MAX_POINTS));
  refuseRun(std::string_view(message, static_cast<std::size_t>(length)));
}

// K, the grid points: the count less one, truncated. A count of one or less
// (a negative increment, or one wider than the knots' range) gives none; it is
// not converted, since near the bottom of the 32-bit range the count less one
// has no 32-bit value.
int32_t gridPoints(float smoothCount) {
  const long double countLessOne = ext(smoothCount) - 1.0L;
  if (countLessOne <= 0.0L) return 0;
  const auto points = static_cast<int32_t>(countLessOne);
  if (points > MAX_POINTS) refuseGridPoints(points);
  return points;
}

// The first interval, counted from the left, whose ends do not lie on the same
// side of pos; a position on an interior knot thus takes the interval to its
// left. The sign test uses the unrounded product. 0 when pos is outside the
// knots' range.
int32_t intervalHolding(float pos, int32_t npts, const PointArray& x) {
  for (int32_t i = 1; i <= npts - 1; ++i) {
    if ((ext(pos) - x(i + 1)) * (ext(pos) - x(i)) <= 0.0L) return i;
  }
  return 0;
}

long double splineValue(const SplineWork& spline, int32_t i, long double q) {
  return ext(spline.d[i]) * q * q * q + ext(spline.c[i]) * q * q + ext(spline.b[i]) * q +
         spline.a[i];
}

}  // namespace

void resampleSpline(int32_t npts, const PointArray& xPos, const SplineWork& spline, float dx,
                    PointArray& xSmooth, PointArray& ySmooth, float& smoothCount) {
  const int32_t increments = wholeIncrements((ext(xPos(npts)) - xPos(1)) / dx);
  smoothCount = round32(static_cast<long double>(increments));
  const int32_t points = gridPoints(smoothCount);

  // The grid positions are a running 32-bit sum, not x(1) + k dx formed afresh.
  float pos = xPos(1);
  for (int32_t k = 1; k <= points; ++k) {
    pos = round32(ext(pos) + dx);
    const int32_t i = intervalHolding(pos, npts, xPos);
    if (i == 0) continue;
    const long double q = ext(pos) - xPos(i);
    ySmooth(k) = round32(splineValue(spline, i, q));
    xSmooth(k) = pos;
  }
}

}  // namespace wgindex
