#include "tools/advise/spline_pencil.hpp"

#include <array>
#include <cstddef>

namespace wgindex::advise {
namespace {

// Column j of Q (interior knot j + 1, counting knots from 0) holds its three
// second-divided-difference weights in the rows of knots j, j + 1 and j + 2.
std::array<double, 3> secondDifferenceColumn(const std::vector<double>& h, std::size_t j) {
  return {1.0 / h[j], -1.0 / h[j] - 1.0 / h[j + 1], 1.0 / h[j + 1]};
}

// Band storage, upper triangle: element (i, j), i <= j, sits at row
// bands - 1 + i - j of column j.
double& band(std::vector<double>& storage, int bands, std::size_t i, std::size_t j) {
  return storage[static_cast<std::size_t>(bands - 1) + i - j + j * static_cast<std::size_t>(bands)];
}

}  // namespace

SplinePencil splinePencil(const std::vector<double>& x, const std::vector<double>& y) {
  const std::size_t n = x.size();
  const std::size_t m = n - 2;
  SplinePencil pencil;
  pencil.order = static_cast<int>(m);
  pencil.curvature.assign(m * CURVATURE_BANDS, 0.0);
  pencil.tension.assign(m * TENSION_BANDS, 0.0);
  pencil.slopeJumps.assign(m, 0.0);
  for (std::size_t i = 0; i + 1 < n; ++i) pencil.spacing.push_back(x[i + 1] - x[i]);
  const std::vector<double>& h = pencil.spacing;

  for (std::size_t j = 0; j < m; ++j) {
    const auto q = secondDifferenceColumn(h, j);
    band(pencil.curvature, CURVATURE_BANDS, j, j) = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
    if (j + 1 < m) {
      const auto next = secondDifferenceColumn(h, j + 1);
      // Columns j and j + 1 share the rows of knots j + 1 and j + 2.
      band(pencil.curvature, CURVATURE_BANDS, j, j + 1) = q[1] * next[0] + q[2] * next[1];
    }
    if (j + 2 < m) {
      const auto afterNext = secondDifferenceColumn(h, j + 2);
      // Columns j and j + 2 share only the row of knot j + 2.
      band(pencil.curvature, CURVATURE_BANDS, j, j + 2) = q[2] * afterNext[0];
    }
    band(pencil.tension, TENSION_BANDS, j, j) = 2.0 * (h[j] + h[j + 1]) / 3.0;
    if (j + 1 < m) band(pencil.tension, TENSION_BANDS, j, j + 1) = h[j + 1] / 3.0;
    pencil.slopeJumps[j] = (y[j + 2] - y[j + 1]) / h[j + 1] - (y[j + 1] - y[j]) / h[j];
  }
  return pencil;
}

}  // namespace wgindex::advise
