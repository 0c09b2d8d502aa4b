// The fitter against the certified results of the NIST reference problems for
// Gaussian models: the same fitCurve that refits index profiles, with the
// problems' own models.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tools/guide/gaussian_fit.hpp"

namespace wgindex::guide {
namespace {

const std::filesystem::path NIST_DIR = WGINDEX_NIST_DIR;

// Entry j of each start, of certified and of certifiedSigma belongs to the same parameter, in the
// order of the file's parameter lines; the models index their parameters in that order too.
struct ReferenceProblem {
  std::vector<std::vector<double>> starts;  // start 1, start 2
  std::vector<double> certified;
  std::vector<double> certifiedSigma;
  std::vector<Point> points;
};

// The parameter lines "  b1 =  start1  start2  value  sigma" and, after the
// "Data:" line, the observations as "y x".
ReferenceProblem readReferenceProblem(const std::filesystem::path& file) {
  ReferenceProblem problem;
  problem.starts.resize(2);
  std::ifstream in(file);
  std::string line;
  bool inData = false;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    // Once set, inData stays set to the end of the file, so a later line starting with b is never
    // taken for a parameter. Lines that don't begin with two numbers, such as blank ones, are
    // skipped.
    if (inData) {
      double y = 0.0;
      double x = 0.0;
      std::istringstream values(line);
      if (values >> y >> x) problem.points.push_back({x, y});
    } else if (first == "Data:" && line.find(" y ") != std::string::npos) {
      // A line starting with "Data:" but lacking a separate y column heading doesn't start the
      // observations.
      inData = true;
    } else if (first.size() >= 2 && first[0] == 'b' && line.find('=') != std::string::npos) {
      std::string equals;
      double start1 = 0.0, start2 = 0.0, value = 0.0, sigma = 0.0;
      fields >> equals >> start1 >> start2 >> value >> sigma;
      problem.starts[0].push_back(start1);
      problem.starts[1].push_back(start2);
      problem.certified.push_back(value);
      problem.certifiedSigma.push_back(sigma);
    }
  }
  return problem;
}

// b1·exp(−b2·x) + b3·exp(−(x − b4)²/b5²) + b6·exp(−(x − b7)²/b8²).
class TwoGaussiansOnExponential final : public CurveModel {
 public:
  int parameterCount() const override { return 8; }
  // An empty g asks for the value alone. That case must return before the gradient is split,
  // because subspan(2, 3) of an empty span is out of range; peak gets the empty span whole and
  // also skips its derivatives. Otherwise the first peak fills g[2] to g[4] and the second g[5] to
  // g[7].
  double evaluate(double x, std::span<const double> b, std::span<double> g) const override {
    const double decay = std::exp(-b[1] * x);
    if (g.empty()) return b[0] * decay + peak(x, b.subspan(2, 3), g) + peak(x, b.subspan(5, 3), g);
    g[0] = decay;
    g[1] = -b[0] * x * decay;
    return b[0] * decay + peak(x, b.subspan(2, 3), g.subspan(2, 3)) + peak(x, b.subspan(5, 3), g.subspan(5, 3));
  }

 private:
  // Here b is height, centre and width. As u changes by −1/b[2] per unit of centre and −u/b[2] per
  // unit of width, the chain rule on exp(−u²) gives the factors 2u/b[2] and 2u²/b[2]. For b = {2,
  // 0, 2} and x = 2, u = 1 and bell ≈ 0.368, so g ≈ {0.368, 0.736, 0.736}.
  static double peak(double x, std::span<const double> b, std::span<double> g) {
    const double u = (x - b[1]) / b[2];
    const double bell = std::exp(-u * u);
    if (g.empty()) return b[0] * bell;
    g[0] = bell;
    g[1] = b[0] * bell * 2.0 * u / b[2];
    g[2] = b[0] * bell * 2.0 * u * u / b[2];
    return b[0] * bell;
  }
};

// (b1/b2)·exp(−0.5·((x − b3)/b2)²).
class NormalDensityPeak final : public CurveModel {
 public:
  int parameterCount() const override { return 3; }
  double evaluate(double x, std::span<const double> b, std::span<double> g) const override {
    const double u = (x - b[2]) / b[1];
    const double bell = std::exp(-0.5 * u * u);
    const double f = b[0] / b[1] * bell;
    if (g.empty()) return f;
    g[0] = bell / b[1];
    // The width b[1] appears twice: the prefactor contributes −f/b[1] and the exponent +f·u²/b[1].
    // The two cancel at u = ±1, one width from the centre.
    g[1] = f * (u * u - 1.0) / b[1];
    g[2] = f * u / b[1];
    return f;
  }
};

// NIST's measure of agreement: the number of correct significant digits,
// −log10(|q − c| / |c|).
double logRelativeError(double value, double certified) {
  // The certified value is the divisor, so this measure needs it to be nonzero. A value of 1.001
  // against 1 scores 3 digits.
  const double relative = std::abs(value - certified) / std::abs(certified);
  // An exact match would give infinity; 16 stands in for it, about the number of decimal digits a
  // double holds.
  return relative == 0.0 ? 16.0 : -std::log10(relative);
}

// The digits the fitter must reproduce: six of each certified parameter, three
// of each certified standard deviation.
constexpr double PARAMETER_DIGITS = 6.0;
constexpr double SIGMA_DIGITS = 3.0;

struct ReferenceCase {
  const char* file;
  int start;  // 1 or 2
};

// GoogleTest accepts only letters, digits and underscores in these names, so the extension is cut
// at the dot: "Gauss1.dat" with start 2 becomes Gauss1FromStart2.
std::string caseName(const ::testing::TestParamInfo<ReferenceCase>& info) {
  std::string name = info.param.file;
  return name.substr(0, name.find('.')) + "FromStart" + std::to_string(info.param.start);
}

class NistReferenceProblem : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(NistReferenceProblem, ReproducesCertifiedParametersAndStandardDeviations) {
  const std::filesystem::path file = NIST_DIR / GetParam().file;
  ASSERT_TRUE(std::filesystem::exists(file)) << "reference data not found at " << file;
  const ReferenceProblem problem = readReferenceProblem(file);
  const TwoGaussiansOnExponential twoGaussians;
  const NormalDensityPeak normalPeak;
  // The two models are unrelated types to the conditional operator, so one is cast to the common
  // base to make both branches a CurveModel reference without a copy. Any count other than 8
  // selects the normal peak, and the next assertion then stops a file that doesn't have exactly 3
  // parameters.
  const CurveModel& model = problem.certified.size() == 8 ? static_cast<const CurveModel&>(twoGaussians) : normalPeak;
  ASSERT_EQ(problem.certified.size(), static_cast<std::size_t>(model.parameterCount()));
  ASSERT_FALSE(problem.points.empty());

  // Cases number their starts from 1, the vector from 0. No parameter is held here, so every one
  // is fitted.
  const CurveFit fit = fitCurve(model, problem.points, problem.starts[GetParam().start - 1]);

  // These assertions end the test before the digits are compared, so a fit that stopped early or
  // has no covariance is reported as such and not as a list of poor digits.
  ASSERT_TRUE(fit.converged) << fit.solverReport;
  ASSERT_TRUE(fit.covarianceKnown);
  // Infinity lets the first parameter's digits replace it, so the printed figure is that of the
  // worst parameter.
  double leastParameterDigits = std::numeric_limits<double>::infinity();
  double leastSigmaDigits = std::numeric_limits<double>::infinity();
  for (std::size_t j = 0; j < problem.certified.size(); ++j) {
    const double parameterDigits = logRelativeError(fit.parameters[j], problem.certified[j]);
    const double sigmaDigits = logRelativeError(fit.sigma[j], problem.certifiedSigma[j]);
    EXPECT_GE(parameterDigits, PARAMETER_DIGITS)
        << "b" << j + 1 << " = " << fit.parameters[j] << ", certified " << problem.certified[j];
    EXPECT_GE(sigmaDigits, SIGMA_DIGITS)
        << "sigma of b" << j + 1 << " = " << fit.sigma[j] << ", certified " << problem.certifiedSigma[j];
    leastParameterDigits = std::min(leastParameterDigits, parameterDigits);
    leastSigmaDigits = std::min(leastSigmaDigits, sigmaDigits);
  }
  // The figures docs/evaluation.md quotes: ctest --test-dir build -R NistReferenceProblem -V.
  std::printf("%s from start %d: parameters to %.1f digits, standard deviations to %.1f\n",
              GetParam().file, GetParam().start, leastParameterDigits, leastSigmaDigits);
}

TEST(NistReferenceProblem, AParameterHeldAtItsCertifiedValueLeavesTheOthersCertified) {
  // At the minimum, holding one parameter where it is moves no other: the
  // path by which the refit holds the baseline at a known effective index.
  const std::filesystem::path file = NIST_DIR / "Eckerle4.dat";
  ASSERT_TRUE(std::filesystem::exists(file)) << "reference data not found at " << file;
  const ReferenceProblem problem = readReferenceProblem(file);
  std::vector<double> start = problem.starts[1];
  // The third parameter begins exactly at its certified value while the other two begin at the
  // file's second start, so the fit still has a way to go.
  start[2] = problem.certified[2];
  const bool fixed[3] = {false, false, true};

  const CurveFit fit = fitCurve(NormalDensityPeak(), problem.points, start, fixed);

  ASSERT_TRUE(fit.converged) << fit.solverReport;
  // Compared exactly, not to a tolerance: a held parameter must come back bit for bit as it was
  // given, and with a standard deviation of 0.
  EXPECT_EQ(fit.parameters[2], problem.certified[2]);
  EXPECT_EQ(fit.sigma[2], 0.0);
  // Only the two free parameters count against the number of points.
  EXPECT_EQ(fit.degreesOfFreedom, static_cast<int>(problem.points.size()) - 2);
  for (std::size_t j = 0; j < 2; ++j) {
    EXPECT_GE(logRelativeError(fit.parameters[j], problem.certified[j]), PARAMETER_DIGITS) << "b" << j + 1;
  }
}

// Each file runs from both of its starts, so agreement can't depend on one favourable starting
// point.
INSTANTIATE_TEST_SUITE_P(GaussianModels, NistReferenceProblem,
                         ::testing::Values(ReferenceCase{"Gauss1.dat", 1}, ReferenceCase{"Gauss1.dat", 2},
                                           ReferenceCase{"Gauss2.dat", 1}, ReferenceCase{"Gauss2.dat", 2},
                                           ReferenceCase{"Gauss3.dat", 1}, ReferenceCase{"Gauss3.dat", 2},
                                           ReferenceCase{"Eckerle4.dat", 1}, ReferenceCase{"Eckerle4.dat", 2}),
                         caseName);

}  // namespace
}  // namespace wgindex::guide
