#pragma once
// Nonlinear least squares of a curve y = f(x; p) through observed points, by
// Ceres Solver's Levenberg–Marquardt, with the covariance of the parameters.
//
// fitCurve(model, points, start, fixed) minimises Σ (y − f(x; p))² over the
// parameters not marked fixed (fixed ones keep their start value) and returns:
//   converged  true when Ceres ended by one of its convergence tests; false for
//              an iteration limit, a numerical failure or fewer points than free
//              parameters, in which case nothing below is meaningful;
//   sigma      1-σ of each parameter: the square root of the diagonal of
//              (JᵀJ)⁻¹ · RSS / (n − free), the covariance of the linearised
//              model scaled by the residual variance (0 for a fixed parameter);
//              all zero, with covarianceKnown false, when JᵀJ is singular;
//   rss, degreesOfFreedom (n − free).
// Nothing is allocated per evaluation; the points are only read.

#include <span>
#include <string>
#include <vector>

namespace wgindex::refit {

// A model curve and its derivatives with respect to its parameters.
class CurveModel {
 public:
  virtual ~CurveModel() = default;
  virtual int parameterCount() const = 0;
  // f(x; p), and df/dp(j) into gradient(j) for every parameter.
  virtual double evaluate(double x, std::span<const double> p, std::span<double> gradient) const = 0;
};

struct Point {
  double x = 0.0;
  double y = 0.0;
};

struct CurveFit {
  std::vector<double> parameters;
  std::vector<double> sigma;
  std::vector<std::vector<double>> covariance;  // scaled like sigma
  double rss = 0.0;
  int degreesOfFreedom = 0;
  bool converged = false;
  bool covarianceKnown = false;
  std::string solverReport;  // Ceres's one-line account of how the fit ended
};

CurveFit fitCurve(const CurveModel& model, std::span<const Point> points, std::span<const double> start,
                  std::span<const bool> fixed = {});

// baseline + amplitude · exp(−(x − centre)² / width²), parameters in that
// order. The width enters squared, so its sign is immaterial; it is reported
// as a magnitude.
class GaussianCurve final : public CurveModel {
 public:
  static constexpr int BASELINE = 0;
  static constexpr int AMPLITUDE = 1;
  static constexpr int WIDTH = 2;
  static constexpr int CENTRE = 3;

  int parameterCount() const override { return 4; }
  double evaluate(double x, std::span<const double> p, std::span<double> gradient) const override;
};

}  // namespace wgindex::refit
