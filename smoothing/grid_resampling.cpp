#include "smoothing/grid_resampling.hpp"

#include "numeric/floating_point.hpp"

namespace wgindex {
namespace {

// 2^31: a quotient truncates into the 32-bit signed range exactly when it lies
// strictly between -2^31 - 1 and 2^31.
constexpr long double INT32_LIMIT = 2147483648.0L;

bool truncatesIntoInt32(long double quotient) {
  return quotient > -INT32_LIMIT - 1.0L && quotient < INT32_LIMIT;
}

}  // namespace

GridCount countGrid(float firstKnot, float lastKnot, float dx) {
  GridCount grid;
  // The quotient is tested before it is converted: converting a value beyond
  // the range would be an invalid operation.
  const long double quotient = (ext(lastKnot) - firstKnot) / dx;
  if (!truncatesIntoInt32(quotient)) {
    grid.outcome = GridCount::Outcome::IncrementsBeyondRange;
    return grid;
  }
  grid.smoothCount = round32(static_cast<long double>(static_cast<int32_t>(quotient)));
  // The count less one, truncated. It is not converted when it is not
  // positive, since near the bottom of the 32-bit range it has no 32-bit value.
  const long double countLessOne = ext(grid.smoothCount) - 1.0L;
  if (countLessOne <= 0.0L) return grid;
  grid.points = static_cast<int32_t>(countLessOne);
  if (grid.points > MAX_POINTS) grid.outcome = GridCount::Outcome::TooManyPoints;
  return grid;
}

GridCount resampleSpline(const SmoothingSpline& spline, float dx, PointArray& xSmooth,
                         PointArray& ySmooth) {
  const PointArray& x = *spline.knots;
  const GridCount grid = countGrid(x(1), x(spline.npts), dx);
  if (grid.outcome != GridCount::Outcome::Fits) return grid;
  // The grid positions are a running 32-bit sum, not x(1) + k dx formed afresh.
  float pos = x(1);
  SmoothingSpline::Cursor cursor;  // dx > 0 here: the positions grow
  for (int32_t k = 1; k <= grid.points; ++k) {
    pos = round32(ext(pos) + dx);
    const std::optional<long double> value = spline.eval(pos, cursor);
    if (!value) continue;
    ySmooth(k) = round32(*value);
    xSmooth(k) = pos;
  }
  return grid;
}

std::vector<float> gridPositions(float firstKnot, float lastKnot, float dx) {
  std::vector<float> positions;
  const GridCount grid = countGrid(firstKnot, lastKnot, dx);
  if (grid.outcome != GridCount::Outcome::Fits) return positions;
  float pos = firstKnot;
  for (int32_t k = 1; k <= grid.points; ++k) {
    pos = round32(ext(pos) + dx);
    positions.push_back(pos);
  }
  return positions;
}

}  // namespace wgindex
