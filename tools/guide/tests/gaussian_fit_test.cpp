// The Gaussian's two forms of derivatives, and what the fitter does with
// fewer points than parameters.

#include "tools/guide/gaussian_fit.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace wgindex::guide {
namespace {

using Derivatives = GaussianCurve::Derivatives;

TEST(GaussianCurve, WrittenOutAndDualNumberDerivativesAgreeToRounding) {
  // A negative baseline and width, and points on either side of the centre
  // and far out on the flank.
  const std::array<double, 4> p = {-0.009, 0.01, -5.0, 20.0};
  const GaussianCurve writtenOut(Derivatives::WrittenOut);
  const GaussianCurve dual(Derivatives::DualNumbers);
  for (const double x : {20.0, 17.5, 23.0, 31.0, 4.0}) {
    std::array<double, 4> g1{}, g2{};
    const double f1 = writtenOut.evaluate(x, p, g1);
    const double f2 = dual.evaluate(x, p, g2);
    EXPECT_NEAR(f2, f1, 1e-15 * std::abs(f1)) << "x = " << x;
    EXPECT_EQ(dual.evaluate(x, p, {}), writtenOut.evaluate(x, p, {})) << "value alone, x = " << x;
    for (std::size_t j = 0; j < 4; ++j) {
      EXPECT_NEAR(g2[j], g1[j], 1e-14 * std::abs(g1[j]) + 1e-300) << "x = " << x << ", parameter " << j;
    }
  }
}

TEST(FitCurve, FewerPointsThanParametersAreRefusedUnlessAskedFor) {
  // Three points of an exact Gaussian: any of a family of curves goes through
  // them.
  const GaussianCurve model;
  const std::array<double, 4> truth = {0.0, 1.0, 2.0, 0.0};
  std::vector<Point> points;
  for (const double x : {-1.0, 0.0, 1.5}) {
    std::array<double, 4> g{};
    points.push_back({x, model.evaluate(x, truth, g)});
  }
  const std::array<double, 4> start = {0.1, 0.9, 2.2, 0.1};

  const CurveFit refused = fitCurve(model, points, start);
  EXPECT_FALSE(refused.converged);
  EXPECT_EQ(refused.solverReport, "fewer points than free parameters");
  EXPECT_EQ(refused.parameters, std::vector<double>(start.begin(), start.end()));

  FitSettings regardless;
  regardless.fitUnderdetermined = true;
  const CurveFit fitted = fitCurve(model, points, start, {}, regardless);
  EXPECT_TRUE(fitted.converged) << fitted.solverReport;
  EXPECT_LT(fitted.rss, 1e-20);
  EXPECT_FALSE(fitted.covarianceKnown);
  EXPECT_EQ(fitted.sigma, std::vector<double>(4, 0.0));
}

}  // namespace
}  // namespace wgindex::guide
