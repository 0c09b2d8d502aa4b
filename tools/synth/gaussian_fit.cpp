/*
 * Fits four parameters by nonlinear least squares. Each point adds one residual to a Ceres
 * problem, and all residuals share one array holding baseline, amplitude, width and centre in that
 * order. The solver overwrites this array, which begins as the caller's start values, and the
 * result is read back from it.
 */
#include "tools/synth/gaussian_fit.hpp"

#include <ceres/ceres.h>

#include <cmath>

namespace wgindex::synth {
namespace {

struct GaussianResidual {
  double x;
  double y;

  template <class T>
  bool operator()(const T* const p, T* residual) const {
    // The width enters only through a square, so the fit may end on a negative one. A start width
    // of zero would divide by zero here.
    const T u = (T(x) - p[3]) / p[2];
    residual[0] = T(y) - (p[0] + p[1] * exp(-u * u));
    return true;
  }
};

}  // namespace

GaussianFit fitGaussian(const std::vector<double>& x, const std::vector<double>& y, const Gaussian& start) {
  double p[4] = {start.baseline, start.amplitude, start.width, start.centre};
  ceres::Problem problem;
  for (std::size_t i = 0; i < x.size(); ++i) {
    problem.AddResidualBlock(
        new ceres::AutoDiffCostFunction<GaussianResidual, 1, 4>(new GaussianResidual{x[i], y[i]}), nullptr, p);
  }
  ceres::Solver::Options options;
  options.linear_solver_type = ceres::DENSE_QR;
  options.logging_type = ceres::SILENT;
  options.max_num_iterations = 500;
  // The ideal curve is smooth and nearly Gaussian: drive the fit to the limit
  // of double precision rather than to a statistical tolerance.
  options.function_tolerance = 1e-15;
  options.parameter_tolerance = 1e-14;
  options.gradient_tolerance = 1e-20;
  ceres::Solver::Summary summary;
  ceres::Solve(options, &problem, &summary);

  GaussianFit fit;
  fit.gaussian = {p[0], p[1], std::abs(p[2]), p[3]};
  fit.converged = summary.termination_type == ceres::CONVERGENCE;
  // Ceres's cost is half the sum of squares: residuals 3 and 4 give 12.5, hence an rms of sqrt(25
  // / 2), about 3.54.
  fit.rms = x.empty() ? 0.0 : std::sqrt(2.0 * summary.final_cost / static_cast<double>(x.size()));
  return fit;
}

}  // namespace wgindex::synth
