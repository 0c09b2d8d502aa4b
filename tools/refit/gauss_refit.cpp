#include "tools/refit/gauss_refit.hpp"

#include <ceres/ceres.h>

#include <cmath>
#include <cstddef>
#include <utility>

namespace wgindex::refit {
namespace {

// All residuals r(i) = y(i) − f(x(i); p) in one cost, each parameter a block of
// its own, so that any of them can be held constant and the covariance can be
// asked for the free ones alone.
class CurveResiduals final : public ceres::CostFunction {
 public:
  CurveResiduals(const CurveModel& model, std::span<const Point> points)
      : model_(model),
        points_(points),
        gradient_(static_cast<std::size_t>(model.parameterCount())),
        values_(static_cast<std::size_t>(model.parameterCount())) {
    set_num_residuals(static_cast<int>(points.size()));
    mutable_parameter_block_sizes()->assign(static_cast<std::size_t>(model.parameterCount()), 1);
  }

  bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override {
    const std::size_t n = gradient_.size();
    for (std::size_t j = 0; j < n; ++j) values_[j] = parameters[j][0];
    for (std::size_t i = 0; i < points_.size(); ++i) {
      const double f = model_.evaluate(points_[i].x, values_, gradient_);
      residuals[i] = points_[i].y - f;
      if (!std::isfinite(residuals[i])) return false;
      if (jacobians == nullptr) continue;
      for (std::size_t j = 0; j < n; ++j) {
        if (jacobians[j] != nullptr) jacobians[j][i] = -gradient_[j];
      }
    }
    return true;
  }

 private:
  const CurveModel& model_;
  std::span<const Point> points_;
  // Work vectors sized once, so that an evaluation allocates nothing.
  mutable std::vector<double> gradient_;
  mutable std::vector<double> values_;
};

ceres::Solver::Options solverOptions() {
  ceres::Solver::Options options;
  options.minimizer_type = ceres::TRUST_REGION;
  options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
  options.linear_solver_type = ceres::DENSE_QR;
  options.logging_type = ceres::SILENT;
  options.max_num_iterations = 1000;
  // Run to the limit of double precision: certified values are met to many
  // digits only when the minimum is found far more closely than the data's
  // noise would require, and the covariance is taken at that minimum.
  options.function_tolerance = 1e-15;
  options.parameter_tolerance = 1e-15;
  options.gradient_tolerance = 1e-20;
  return options;
}

// (JᵀJ)⁻¹ over the free blocks, scaled by the residual variance; false when
// JᵀJ is numerically singular there.
bool scaledCovariance(ceres::Problem& problem, std::vector<double>& values, const std::vector<bool>& isFixed,
                      double residualVariance, std::vector<std::vector<double>>& covariance) {
  std::vector<std::pair<const double*, const double*>> blocks;
  const std::size_t n = values.size();
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t k = j; k < n; ++k) {
      if (!isFixed[j] && !isFixed[k]) blocks.emplace_back(&values[j], &values[k]);
    }
  }
  ceres::Covariance::Options options;
  // A few parameters and a dense Jacobian: the SVD is exact enough and reports
  // a rank deficiency instead of hiding it.
  options.algorithm_type = ceres::DENSE_SVD;
  ceres::Covariance engine(options);
  if (!engine.Compute(blocks, &problem)) return false;
  covariance.assign(n, std::vector<double>(n, 0.0));
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t k = j; k < n; ++k) {
      if (isFixed[j] || isFixed[k]) continue;
      double c = 0.0;
      engine.GetCovarianceBlock(&values[j], &values[k], &c);
      covariance[j][k] = covariance[k][j] = c * residualVariance;
    }
  }
  return true;
}

}  // namespace

CurveFit fitCurve(const CurveModel& model, std::span<const Point> points, std::span<const double> start,
                  std::span<const bool> fixed) {
  const std::size_t n = static_cast<std::size_t>(model.parameterCount());
  std::vector<bool> isFixed(n, false);
  for (std::size_t j = 0; j < fixed.size() && j < n; ++j) isFixed[j] = fixed[j];
  int freeCount = 0;
  for (std::size_t j = 0; j < n; ++j) freeCount += isFixed[j] ? 0 : 1;

  CurveFit fit;
  fit.parameters.assign(start.begin(), start.begin() + static_cast<std::ptrdiff_t>(n));
  fit.sigma.assign(n, 0.0);
  fit.degreesOfFreedom = static_cast<int>(points.size()) - freeCount;
  if (fit.degreesOfFreedom <= 0 || freeCount == 0) {
    fit.solverReport = "fewer points than free parameters";
    return fit;
  }

  ceres::Problem::Options problemOptions;
  problemOptions.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
  ceres::Problem problem(problemOptions);
  CurveResiduals residuals(model, points);
  std::vector<double*> blocks;
  for (std::size_t j = 0; j < n; ++j) blocks.push_back(&fit.parameters[j]);
  problem.AddResidualBlock(&residuals, nullptr, blocks);
  for (std::size_t j = 0; j < n; ++j) {
    if (isFixed[j]) problem.SetParameterBlockConstant(&fit.parameters[j]);
  }

  ceres::Solver::Summary summary;
  ceres::Solve(solverOptions(), &problem, &summary);
  fit.solverReport = summary.message;
  fit.converged = summary.termination_type == ceres::CONVERGENCE;
  // Ceres's cost is half the sum of squares.
  fit.rss = 2.0 * summary.final_cost;
  if (!fit.converged) return fit;

  const double residualVariance = fit.rss / fit.degreesOfFreedom;
  fit.covarianceKnown = scaledCovariance(problem, fit.parameters, isFixed, residualVariance, fit.covariance);
  if (fit.covarianceKnown) {
    for (std::size_t j = 0; j < n; ++j) fit.sigma[j] = std::sqrt(fit.covariance[j][j]);
  }
  return fit;
}

double GaussianCurve::evaluate(double x, std::span<const double> p, std::span<double> gradient) const {
  const double width = p[WIDTH];
  const double u = (x - p[CENTRE]) / width;
  const double bell = std::exp(-u * u);
  const double peak = p[AMPLITUDE] * bell;
  gradient[BASELINE] = 1.0;
  gradient[AMPLITUDE] = bell;
  gradient[WIDTH] = peak * 2.0 * u * u / width;
  gradient[CENTRE] = peak * 2.0 * u / width;
  return p[BASELINE] + peak;
}

}  // namespace wgindex::refit
