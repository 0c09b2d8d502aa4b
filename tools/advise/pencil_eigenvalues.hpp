#pragma once
// The eigenvalues mu of the spline's pencil, Q'Q v = mu T v (LAPACK dsbgv).
// The spline for the multiplier p damps the component v by 1 / (1 + p mu), so
//
//   tr(I - A(p)) = sum p mu / (1 + p mu),
//
// the residual degrees of freedom, costs O(n) for every p once they are known;
// and 1 / mu_max, 1 / mu_min bound the multipliers at which anything happens.

#include <vector>

#include "tools/advise/spline_pencil.hpp"

namespace wgindex::advise {

class PencilEigenvalues {
 public:
  explicit PencilEigenvalues(const SplinePencil& pencil);

  double residualTrace(double p) const;
  double smallest() const { return eigenvalues_.front(); }
  double largest() const { return eigenvalues_.back(); }

 private:
  std::vector<double> eigenvalues_;  // ascending
};

}  // namespace wgindex::advise
