/*
 * Scores one p from a new spline solve and the spectrum's trace; pencil and spectrum must describe
 * the same samples.
 */
#include "tools/advise/cross_validation.hpp"

#include "tools/advise/spline_residuals.hpp"

namespace wgindex::advise {

double crossValidationScore(const SplinePencil& pencil, const PencilEigenvalues& spectrum, double p) {
  const double residual = sumOfSquares(splineDeviations(pencil, p).deviation);
  const double trace = spectrum.residualTrace(p);
  // The sample count n is order + 2.
  return (pencil.order + 2) * residual / (trace * trace);
}

}  // namespace wgindex::advise
