#include "tools/advise/spline_residuals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "smoothing/reinsch_spline.hpp"
#include "tests/support/case_name.hpp"
#include "tools/advise/pencil_eigenvalues.hpp"
#include "tools/advise/spline_pencil.hpp"
#include "tools/advise/tests/synthetic_mode.hpp"

namespace wgindex::advise {
namespace {

// The program computes in extended precision but stores p, the knot values
// and its sum of squares as 32-bit floats: a few units of 1e-7, gathered over
// the iteration's passes.
constexpr double FLOAT_STORAGE = 2e-5;

std::vector<double> widened(const std::vector<float>& v) { return {v.begin(), v.end()}; }

MeasuredProfile noisyMode() {
  testing::SyntheticMode mode;
  mode.npts = 120;
  mode.noise = 0.01;
  return testing::syntheticProfile(mode);
}

class ProgramSmoothing : public ::testing::TestWithParam<float> {};

TEST_P(ProgramSmoothing, LeavesTheDeviationsOfTheMultiplierItReaches) {
  const MeasuredProfile profile = noisyMode();
  auto xPos = std::make_unique<PointArray>();
  auto yMeas = std::make_unique<PointArray>();
  for (int32_t i = 1; i <= profile.npts; ++i) {
    (*xPos)(i) = profile.x[static_cast<std::size_t>(i - 1)];
    (*yMeas)(i) = profile.amplitude[static_cast<std::size_t>(i - 1)];
  }
  auto work = std::make_unique<SplineWork>();
  const SplineFit fit = fitSmoothingSpline(profile.npts, *xPos, *yMeas, GetParam(), *work);

  const SplinePencil pencil = splinePencil(widened(profile.x), widened(profile.amplitude));
  const SplineDeviations mine = splineDeviations(pencil, fit.p);
  EXPECT_NEAR(sumOfSquares(mine.deviation) / fit.sumSq, 1.0, FLOAT_STORAGE);
  for (int32_t i = 1; i <= profile.npts; ++i) {
    const auto at = static_cast<std::size_t>(i - 1);
    EXPECT_NEAR(profile.amplitude[at] - mine.deviation[at], work->a[static_cast<std::size_t>(i)], FLOAT_STORAGE)
        << "knot " << i;
  }
}

// From near interpolation to about the noise power of these samples (0.4);
// beyond it the spline nears the straight line, p grows without bound and the
// program's 32-bit band elimination loses the digits compared here.
INSTANTIATE_TEST_SUITE_P(FromNearInterpolationToTheNoisePower, ProgramSmoothing,
                         ::testing::Values(0.001f, 0.01f, 0.1f, 0.3f),
                         [](const auto& info) {
                           std::string name = "S";  // appended: GCC 12 warns wrongly about "S" + string
                           return name += wgindex::testing::numberName(info.param);
                         });

TEST(ResidualTrace, ReachesTheTwoFreeComponentsOfTheLineAtTheEnds) {
  // At p -> 0 the spline interpolates (nothing stays); at p -> infinity it is
  // the least-squares line, which keeps all but two degrees of freedom.
  const std::vector<double> x = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
  const std::vector<double> y = {0.0, 1.0, 0.0, 1.0, 0.0, 1.0};
  const PencilEigenvalues spectrum(splinePencil(x, y));
  EXPECT_NEAR(spectrum.residualTrace(1e-9), 0.0, 1e-6);
  EXPECT_NEAR(spectrum.residualTrace(1e12), static_cast<double>(x.size()) - 2.0, 1e-6);
}

}  // namespace
}  // namespace wgindex::advise
