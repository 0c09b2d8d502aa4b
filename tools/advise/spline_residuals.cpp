/*
 * Finds how far the smoothing spline moves each sample at a given multiplier. The pencil's two
 * band matrices are summed into one system, which is factored and then solved for one value per
 * interior knot, and those values are spread back over the samples. A failure in either LAPACK
 * step ends in an exception, not in deviations.
 */
#include "tools/advise/spline_residuals.hpp"

#include <lapacke.h>

#include <cstddef>
#include <stdexcept>
#include <string>

namespace wgindex::advise {
namespace {

// The factor of p Q'Q + T in the curvature's band storage; the tension's band
// fills the two lowest rows of it.
std::vector<double> factoredSystem(const SplinePencil& pencil, double p) {
  std::vector<double> system(pencil.curvature.size());
  // Both storages keep the diagonal in their last row, so the tension moves down by 3 - 2 = 1 row;
  // row 0, the second superdiagonal, gets none.
  constexpr int ROW_OFFSET = CURVATURE_BANDS - TENSION_BANDS;
  for (std::size_t j = 0; j < static_cast<std::size_t>(pencil.order); ++j) {
    for (int row = 0; row < CURVATURE_BANDS; ++row) {
      const std::size_t at = static_cast<std::size_t>(row) + j * CURVATURE_BANDS;
      const double t = row >= ROW_OFFSET
                           ? pencil.tension[static_cast<std::size_t>(row - ROW_OFFSET) + j * TENSION_BANDS]
                           : 0.0;
      system[at] = p * pencil.curvature[at] + t;
    }
  }
  const lapack_int info =
      LAPACKE_dpbtrf(LAPACK_COL_MAJOR, 'U', pencil.order, CURVATURE_BANDS - 1, system.data(), CURVATURE_BANDS);
  if (info != 0) throw std::runtime_error("the spline's band system is singular (LAPACK dpbtrf " +
                                          std::to_string(info) + ")");
  return system;
}

void solve(const SplinePencil& pencil, const std::vector<double>& factor, std::vector<double>& columns, int count) {
  const lapack_int info = LAPACKE_dpbtrs(LAPACK_COL_MAJOR, 'U', pencil.order, CURVATURE_BANDS - 1, count,
                                         factor.data(), CURVATURE_BANDS, columns.data(), pencil.order);
  if (info != 0) throw std::runtime_error("the spline's band solve failed (LAPACK dpbtrs " + std::to_string(info) + ")");
}

// Q(i, j): column j (interior knot j + 1) reaches knots j, j + 1 and j + 2.
double secondDifferenceWeight(const std::vector<double>& h, std::size_t i, std::size_t j) {
  if (i == j) return 1.0 / h[j];
  if (i == j + 1) return -1.0 / h[j] - 1.0 / h[j + 1];
  if (i == j + 2) return 1.0 / h[j + 1];
  return 0.0;
}

}  // namespace

SplineDeviations splineDeviations(const SplinePencil& pencil, double p) {
  const std::vector<double> factor = factoredSystem(pencil, p);
  // The solve overwrites its right-hand side, so it works on a copy of the slope jumps.
  std::vector<double> u = pencil.slopeJumps;
  solve(pencil, factor, u, 1);

  const auto m = static_cast<std::size_t>(pencil.order);
  const std::vector<double>& h = pencil.spacing;
  SplineDeviations result;
  result.deviation.assign(m + 2, 0.0);
  // Each interior knot moves itself and its two neighbours, so contributions add up. For x = 0, 1,
  // 2, y = 0, 1, 0 and p = 2/9 the system is 4/3 + 4/3, u = -2 / (8/3) = -3/4, and the deviations
  // are -1/6, 1/3, -1/6.
  for (std::size_t j = 0; j < m; ++j) {
    for (std::size_t i = j; i <= j + 2; ++i) result.deviation[i] += p * secondDifferenceWeight(h, i, j) * u[j];
  }
  return result;
}

double sumOfSquares(const std::vector<double>& values) {
  double sum = 0.0;
  for (double v : values) sum += v * v;
  return sum;
}

}  // namespace wgindex::advise
