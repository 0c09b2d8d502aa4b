#include "tools/advise/cross_validation.hpp"

#include <cstddef>

#include "tools/advise/spline_residuals.hpp"

namespace wgindex::advise {

double crossValidationScore(const SplinePencil& pencil, const PencilEigenvalues& spectrum, double p) {
  const double residual = sumOfSquares(splineDeviations(pencil, p, Leverages::Skip).deviation);
  const double trace = spectrum.residualTrace(p);
  return (pencil.order + 2) * residual / (trace * trace);
}

double weightedCrossValidationScore(const SplinePencil& pencil, const std::vector<double>& weights, double p) {
  const SplineDeviations fit = splineDeviations(pencil, p, Leverages::Compute);
  double total = 0.0;
  double residual = 0.0;
  double trace = 0.0;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    total += weights[i];
    residual += weights[i] * fit.deviation[i] * fit.deviation[i];
    trace += weights[i] * fit.retained[i];
  }
  return total * residual / (trace * trace);
}

}  // namespace wgindex::advise
