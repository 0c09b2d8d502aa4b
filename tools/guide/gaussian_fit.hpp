#pragma once
// Nonlinear least squares of a curve y = f(x; p) through observed points, by
// Ceres Solver's Levenberg–Marquardt, with the covariance of the parameters:
// the one fitter of the Gaussian that the refit and the generator's truth use.
//
// fitCurve(model, points, start, fixed, settings) minimises Σ (y − f(x; p))²
// over the parameters not marked fixed (fixed ones keep their start value) and
// returns:
//   converged  true when Ceres ended by one of its convergence tests; false for
//              an iteration limit, a numerical failure, no point, no free
//              parameter or (unless the settings ask for the fit regardless)
//              fewer points than free parameters, in which case nothing below
//              is meaningful;
//   sigma      1-σ of each parameter: the square root of the diagonal of
//              (JᵀJ)⁻¹ · RSS / (n − free), the covariance of the linearised
//              model scaled by the residual variance (0 for a fixed parameter);
//              all zero, with covarianceKnown false, when JᵀJ is singular or
//              n − free is not positive;
//   rss, degreesOfFreedom (n − free).
// Nothing is allocated per evaluation; the points are only read.

#include <span>
#include <string>
#include <vector>

namespace wgindex::guide {

// A model curve and its derivatives with respect to its parameters.
class CurveModel {
 public:
  virtual ~CurveModel() = default;
  virtual int parameterCount() const = 0;
  // f(x; p), and df/dp(j) into gradient(j) for every parameter; the value
  // alone when gradient is empty (the solver's trial steps).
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

// How the solver is driven. The defaults run to the limit of double
// precision: certified values are met to many digits only when the minimum is
// found far more closely than the data's noise would require, and the
// covariance is taken at that minimum.
//
// Where a search stops on a flat minimum depends on the last bits of every
// cost it compares, so the way the cost is summed (one block of all residuals,
// or point by point) and the model's arithmetic (GaussianCurve::Derivatives)
// decide the last printed digits of a result. A caller whose results are kept
// in files keeps its choice of both, or its stored results no longer match.
struct FitSettings {
  int maxIterations = 1000;
  double functionTolerance = 1e-15;
  double parameterTolerance = 1e-15;
  double gradientTolerance = 1e-20;
  // Fit even through fewer points than free parameters (the covariance is then
  // unknown); otherwise such a fit is refused before it starts.
  bool fitUnderdetermined = false;
  // Take the covariance at the solution (false: sigma stays 0).
  bool covariance = true;
  // Each point's residual in a cost block of its own, instead of one block of
  // all residuals.
  bool costPointByPoint = false;
};

CurveFit fitCurve(const CurveModel& model, std::span<const Point> points, std::span<const double> start,
                  std::span<const bool> fixed = {}, const FitSettings& settings = {});

// baseline + amplitude · exp(−(x − centre)² / width²), parameters in that
// order. The width enters squared, so its sign is immaterial; it is reported
// as a magnitude. Its derivatives are either written out or carried through
// the same expression by Ceres's dual numbers (ceres::Jet); the two agree to
// rounding. With dual numbers the value that comes with the derivatives is the
// dual numbers' own, the value alone is taken in doubles, as Ceres's automatic
// differentiation does.
class GaussianCurve final : public CurveModel {
 public:
  static constexpr int BASELINE = 0;
  static constexpr int AMPLITUDE = 1;
  static constexpr int WIDTH = 2;
  static constexpr int CENTRE = 3;

  enum class Derivatives { WrittenOut, DualNumbers };

  explicit GaussianCurve(Derivatives derivatives = Derivatives::WrittenOut) : derivatives_(derivatives) {}

  int parameterCount() const override { return 4; }
  double evaluate(double x, std::span<const double> p, std::span<double> gradient) const override;

 private:
  Derivatives derivatives_;
};

}  // namespace wgindex::guide
