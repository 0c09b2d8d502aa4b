#pragma once
// Guided TE modes of a planar guide by finite differences: on nodes x_j spaced
// `step` apart, with the field held at zero one step beyond either end,
//
//   (E(j−1) − 2 E(j) + E(j+1)) / step² + k0² (n²(j) − neff²) E(j) = 0,
//
// a symmetric tridiagonal eigenproblem, solved by LAPACK's tridiagonal solver
// (dstevr, through LAPACKE). A mode is guided when its effective index lies
// above the cladding index.

#include <vector>

namespace wgindex::guide {

struct GuidedMode {
  double neff = 0.0;
  // The field at the nodes, scaled so that its largest magnitude is +1.
  std::vector<double> field;
};

class ModeSolver {
 public:
  // indexSquared: n² at the nodes; k0 = 2π/λ in 1/µm.
  ModeSolver(std::vector<double> indexSquared, double step, double k0, double claddingIndex);

  // Effective indices of all guided modes, fundamental first.
  std::vector<double> guidedIndices() const;

  // How many modes are guided, by one pass of the Sturm sequence of the
  // operator (the negative pivots of its LDL' factorisation): no eigenvalue is
  // computed, so it costs one sweep of the nodes however many modes there are.
  int guidedCount() const;

  // Mode `order` (0 = fundamental) of the discrete problem, guided or not.
  GuidedMode mode(int order) const;

 private:
  // The operator scaled by step² and shifted by the cladding: diagonal
  // 2 − (k0·step)² (n² − nClad²), off-diagonal −1. Its eigenvalues are
  // −(k0·step)² (neff² − nClad²), negative exactly for the guided modes; the
  // scaling keeps the entries of order one, the shift keeps the eigenvalues of
  // interest near zero where their absolute accuracy is relative accuracy in
  // neff² − nClad².
  std::vector<double> diagonal_;
  std::vector<double> offDiagonal_;
  double scale_;  // (k0·step)²
  double cladding_;
  double lowestEigenvalue_;  // a bound below every eigenvalue

  double effectiveIndex(double eigenvalue) const;
};

}  // namespace wgindex::guide
