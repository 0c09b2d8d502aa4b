#include "tools/guide/mode_solver.hpp"

#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace wgindex::guide {

ModeSolver::ModeSolver(std::vector<double> indexSquared, double step, double k0, double claddingIndex)
    : diagonal_(std::move(indexSquared)),
      offDiagonal_(diagonal_.empty() ? 0 : diagonal_.size() - 1, -1.0),
      scale_((k0 * step) * (k0 * step)),
      cladding_(claddingIndex) {
  if (diagonal_.size() < 3) throw std::invalid_argument("mode solver needs at least three nodes");
  const double cladSquared = claddingIndex * claddingIndex;
  double highest = cladSquared;
  for (double& d : diagonal_) {
    highest = std::max(highest, d);
    d = 2.0 - scale_ * (d - cladSquared);
  }
  // Gershgorin: no eigenvalue lies below the smallest diagonal entry minus 2.
  lowestEigenvalue_ = -scale_ * (highest - cladSquared) - 2.0 * scale_ - 1.0;
}

double ModeSolver::effectiveIndex(double eigenvalue) const {
  return std::sqrt(cladding_ * cladding_ - eigenvalue / scale_);
}

std::vector<double> ModeSolver::guidedIndices() const {
  const auto n = static_cast<lapack_int>(diagonal_.size());
  std::vector<double> d = diagonal_;
  std::vector<double> e = offDiagonal_;
  e.push_back(0.0);  // dstevr uses the last element as workspace
  std::vector<double> values(diagonal_.size());
  std::vector<lapack_int> support(2 * diagonal_.size());
  double unusedVector = 0.0;
  lapack_int found = 0;
  const lapack_int info =
      LAPACKE_dstevr(LAPACK_COL_MAJOR, 'N', 'V', n, d.data(), e.data(), lowestEigenvalue_, 0.0, 0, 0,
                     0.0, &found, values.data(), &unusedVector, 1, support.data());
  if (info != 0) throw std::runtime_error("dstevr failed counting the guided modes: info " + std::to_string(info));
  std::vector<double> indices;
  for (lapack_int i = 0; i < found; ++i) indices.push_back(effectiveIndex(values[static_cast<std::size_t>(i)]));
  return indices;
}

int ModeSolver::guidedCount() const {
  // The pivots of T = L D L' with T's off-diagonal -1: q(1) = d(1),
  // q(i) = d(i) - 1 / q(i-1). A pivot that comes out zero is moved just below
  // it, as LAPACK's counts do, so that the sweep goes on; it stands for an
  // eigenvalue at the edge of guidance.
  constexpr double SMALLEST_PIVOT = 1.0e-300;
  int negative = 0;
  double q = 1.0;
  for (std::size_t i = 0; i < diagonal_.size(); ++i) {
    q = i == 0 ? diagonal_[i] : diagonal_[i] - 1.0 / q;
    if (q == 0.0) q = -SMALLEST_PIVOT;
    if (q < 0.0) ++negative;
  }
  return negative;
}

GuidedMode ModeSolver::mode(int order) const {
  const auto n = static_cast<lapack_int>(diagonal_.size());
  if (order < 0 || order >= n) throw std::invalid_argument("no such mode order");
  std::vector<double> d = diagonal_;
  std::vector<double> e = offDiagonal_;
  e.push_back(0.0);
  double value = 0.0;
  GuidedMode m;
  m.field.resize(diagonal_.size());
  lapack_int support[2] = {0, 0};
  lapack_int found = 0;
  const lapack_int index = order + 1;  // eigenvalues ascend, so neff descends
  const lapack_int info = LAPACKE_dstevr(LAPACK_COL_MAJOR, 'V', 'I', n, d.data(), e.data(), 0.0, 0.0, index,
                                         index, 0.0, &found, &value, m.field.data(), n, support);
  if (info != 0 || found != 1) throw std::runtime_error("dstevr failed on a mode: info " + std::to_string(info));
  m.neff = effectiveIndex(value);
  const auto peak = std::max_element(m.field.begin(), m.field.end(),
                                     [](double a, double b) { return std::abs(a) < std::abs(b); });
  const double norm = *peak;
  for (double& v : m.field) v /= norm;
  return m;
}

}  // namespace wgindex::guide
