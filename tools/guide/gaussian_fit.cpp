#include "tools/guide/gaussian_fit.hpp"

#include <ceres/ceres.h>

#include <cmath>
#include <cstddef>
#include <utility>

namespace wgindex::guide {
namespace {

// The model's values and derivatives at the current parameters, in vectors
// sized once, so that an evaluation allocates nothing. The solver runs on one
// thread, so every residual block of a problem shares one.
struct ModelWork {
  const CurveModel& model;
  std::vector<double> values;
  std::vector<double> gradient;

  // r = y − f(x; p) at p = parameters, and dr/dp(j) into jacobians[j][row]
  // where that block is asked for; false when r is not finite.
  bool residual(double const* const* parameters, const Point& point, double& r, double** jacobians,
                std::size_t row) {
    for (std::size_t j = 0; j < values.size(); ++j) values[j] = parameters[j][0];
    const std::span<double> derivatives = jacobians == nullptr ? std::span<double>() : std::span<double>(gradient);
    r = point.y - model.evaluate(point.x, values, derivatives);
    if (!std::isfinite(r)) return false;
    if (jacobians == nullptr) return true;
    for (std::size_t j = 0; j < values.size(); ++j) {
      if (jacobians[j] != nullptr) jacobians[j][row] = -gradient[j];
    }
    return true;
  }
};

// Each parameter is a block of its own, so that any of them can be held
// constant and the covariance can be asked for the free ones alone.
class ScalarBlocksCost : public ceres::CostFunction {
 protected:
  ScalarBlocksCost(std::size_t parameters, int residuals) {
    set_num_residuals(residuals);
    mutable_parameter_block_sizes()->assign(parameters, 1);
  }
};

// All residuals in one block: Ceres takes the cost as half their squared norm.
class AllResiduals final : public ScalarBlocksCost {
 public:
  AllResiduals(ModelWork& work, std::span<const Point> points)
      : ScalarBlocksCost(work.values.size(), static_cast<int>(points.size())), work_(work), points_(points) {}

  bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override {
    for (std::size_t i = 0; i < points_.size(); ++i) {
      if (!work_.residual(parameters, points_[i], residuals[i], jacobians, i)) return false;
    }
    return true;
  }

 private:
  ModelWork& work_;
  std::span<const Point> points_;
};

// The residual of one point in a block of its own: Ceres sums the cost point
// by point.
class PointResidual final : public ScalarBlocksCost {
 public:
  PointResidual(ModelWork& work, const Point& point)
      : ScalarBlocksCost(work.values.size(), 1), work_(work), point_(point) {}

  bool Evaluate(double const* const* parameters, double* residual, double** jacobians) const override {
    return work_.residual(parameters, point_, residual[0], jacobians, 0);
  }

 private:
  ModelWork& work_;
  Point point_;
};

ceres::Solver::Options solverOptions(const FitSettings& settings) {
  ceres::Solver::Options options;
  options.minimizer_type = ceres::TRUST_REGION;
  options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
  options.linear_solver_type = ceres::DENSE_QR;
  options.logging_type = ceres::SILENT;
  options.max_num_iterations = settings.maxIterations;
  options.function_tolerance = settings.functionTolerance;
  options.parameter_tolerance = settings.parameterTolerance;
  options.gradient_tolerance = settings.gradientTolerance;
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
                  std::span<const bool> fixed, const FitSettings& settings) {
  const std::size_t n = static_cast<std::size_t>(model.parameterCount());
  std::vector<bool> isFixed(n, false);
  for (std::size_t j = 0; j < fixed.size() && j < n; ++j) isFixed[j] = fixed[j];
  int freeCount = 0;
  for (std::size_t j = 0; j < n; ++j) freeCount += isFixed[j] ? 0 : 1;

  CurveFit fit;
  fit.parameters.assign(start.begin(), start.begin() + static_cast<std::ptrdiff_t>(n));
  fit.sigma.assign(n, 0.0);
  fit.degreesOfFreedom = static_cast<int>(points.size()) - freeCount;
  if (freeCount == 0 || (fit.degreesOfFreedom <= 0 && !settings.fitUnderdetermined)) {
    fit.solverReport = "fewer points than free parameters";
    return fit;
  }
  if (points.empty()) {
    fit.solverReport = "no points";
    return fit;
  }

  ModelWork work{model, std::vector<double>(n), std::vector<double>(n)};
  ceres::Problem problem;  // owns the residual blocks; goes before the work they use
  std::vector<double*> blocks;
  for (std::size_t j = 0; j < n; ++j) blocks.push_back(&fit.parameters[j]);
  if (settings.costPointByPoint) {
    for (const Point& point : points) problem.AddResidualBlock(new PointResidual(work, point), nullptr, blocks);
  } else {
    problem.AddResidualBlock(new AllResiduals(work, points), nullptr, blocks);
  }
  for (std::size_t j = 0; j < n; ++j) {
    if (isFixed[j]) problem.SetParameterBlockConstant(&fit.parameters[j]);
  }

  ceres::Solver::Summary summary;
  ceres::Solve(solverOptions(settings), &problem, &summary);
  fit.solverReport = summary.message;
  fit.converged = summary.termination_type == ceres::CONVERGENCE;
  // Ceres's cost is half the sum of squares.
  fit.rss = 2.0 * summary.final_cost;
  if (!fit.converged || !settings.covariance || fit.degreesOfFreedom <= 0) return fit;

  const double residualVariance = fit.rss / fit.degreesOfFreedom;
  fit.covarianceKnown = scaledCovariance(problem, fit.parameters, isFixed, residualVariance, fit.covariance);
  if (fit.covarianceKnown) {
    for (std::size_t j = 0; j < n; ++j) fit.sigma[j] = std::sqrt(fit.covariance[j][j]);
  }
  return fit;
}

double GaussianCurve::evaluate(double x, std::span<const double> p, std::span<double> gradient) const {
  if (derivatives_ == Derivatives::DualNumbers && !gradient.empty()) {
    using Dual = ceres::Jet<double, 4>;
    const Dual baseline(p[BASELINE], BASELINE);
    const Dual amplitude(p[AMPLITUDE], AMPLITUDE);
    const Dual width(p[WIDTH], WIDTH);
    const Dual centre(p[CENTRE], CENTRE);
    const Dual u = (Dual(x) - centre) / width;
    const Dual f = baseline + amplitude * exp(-u * u);
    for (int j = 0; j < 4; ++j) gradient[static_cast<std::size_t>(j)] = f.v[j];
    return f.a;
  }
  const double width = p[WIDTH];
  const double u = (x - p[CENTRE]) / width;
  const double bell = std::exp(-u * u);
  const double peak = p[AMPLITUDE] * bell;
  if (gradient.empty()) return p[BASELINE] + peak;
  gradient[BASELINE] = 1.0;
  gradient[AMPLITUDE] = bell;
  gradient[WIDTH] = peak * 2.0 * u * u / width;
  gradient[CENTRE] = peak * 2.0 * u / width;
  return p[BASELINE] + peak;
}

}  // namespace wgindex::guide
