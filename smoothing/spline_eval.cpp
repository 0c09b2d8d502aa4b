#include "numeric/floating_point.hpp"
#include "smoothing/reinsch_spline.hpp"

namespace wgindex {
namespace {

// The first interval from `from` on whose ends do not lie on the same side of
// pos; the sign test uses the unrounded product. 0 when there is none.
//
// The differences of two floats are exact in extended precision and their
// product keeps its sign, so interval i holds pos exactly when
// x(i) <= pos <= x(i+1). With increasing knots the first such interval never
// moves left as pos grows: if the previous position p found interval j > 1,
// then p > x(j) (else interval j - 1 would have held it), so a position
// q >= p lies beyond x(i+1) <= x(j) for every i < j. Starting at j finds what a
// search from the left finds.
int32_t intervalHolding(float pos, int32_t from, int32_t npts, const PointArray& x) {
  for (int32_t i = from; i <= npts - 1; ++i) {
    if ((ext(pos) - x(i + 1)) * (ext(pos) - x(i)) <= 0.0L) return i;
  }
  return 0;
}

}  // namespace

SplineFit SmoothingSpline::init(int32_t n, const PointArray& xPos, const PointArray& yMeas, float s) {
  npts = n;
  knots = &xPos;
  return fitSmoothingSpline(n, xPos, yMeas, s, work);
}

std::optional<long double> SmoothingSpline::eval(float pos, Cursor& cursor) const {
  if (knots == nullptr) return std::nullopt;
  const int32_t i = intervalHolding(pos, cursor.interval, npts, *knots);
  if (i == 0) return std::nullopt;
  cursor.interval = i;
  const long double q = ext(pos) - (*knots)(i);
  // Highest power first, each term from its stored coefficient.
  return ext(work.d[i]) * q * q * q + ext(work.c[i]) * q * q + ext(work.b[i]) * q + work.a[i];
}

}  // namespace wgindex
