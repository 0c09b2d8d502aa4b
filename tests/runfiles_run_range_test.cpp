// The range of a run's values, at the edges the run's own arithmetic sets.
// Each edge below is worked out by hand from the 32-bit range (the least
// normal real 2^-126 = 1.17549e-38, the largest 3.40282e38) and the rule it
// bounds; the values tried lie 1 % inside and outside it, well clear of the
// rounding of the formulas.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "runfiles/run_range.hpp"

namespace wgindex::runfiles {
namespace {

using enum RunValue;

TEST(RunReals, AreZeroOrNormalThirtyTwoBitValues) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const double v : {0.0, -1.0, 1.17549436e-38, -3.4028234e38, 0.633}) EXPECT_TRUE(holdsAsRunReal(v)) << v;
  // Below 2^-126 a 32-bit real has fewer digits; above the largest there is
  // none, and a NaN is no value at all.
  for (const double v : {1e-39, 1e-300, 3.5e38, 1e39, inf, -inf, std::nan("")}) EXPECT_FALSE(holdsAsRunReal(v)) << v;
}

// 2 nSub k^2 with k = 6.28 / lambda, nSub = 2.2: at most 3.40282e38 for
// lambda >= 6.28 / sqrt(3.40282e38 / 4.4) = 7.1411e-19 um, at least
// 1.17549e-38 for lambda <= 6.28 / sqrt(1.17549e-38 / 4.4) = 1.2150e20 um.
// k alone leaves the range for lambda < 6.28 / 3.40282e38 = 1.8455e-38 um.
TEST(TheWaveNumber, AndTheReconstructionsDivisorStayWithinTheRange) {
  const struct {
    double lambda, nSub;
    std::vector<RunValue> values;  // empty: no fault
    std::string inTheRun;
  } cases[] = {
      {0.633, 2.2, {}, ""},
      {7.22e-19, 2.2, {}, ""},
      {7.07e-19, 2.2, {Wavelength, SubstrateIndex}, "M6104"},
      {1.20e20, 2.2, {}, ""},
      {1.23e20, 2.2, {Wavelength, SubstrateIndex}, "M6103"},
      {1.82e-38, 2.2, {Wavelength}, "M6104"},
      {0.0, 2.2, {Wavelength}, "divides 6.28 by it"},
      {0.633, 0.0, {SubstrateIndex}, "M6103"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lambda);
    const std::optional<RangeFault> f = waveNumberFault(c.lambda, c.nSub);
    ASSERT_EQ(f.has_value(), !c.values.empty()) << (f ? f->what : "no fault");
    if (!f) continue;
    EXPECT_EQ(f->values, c.values);
    EXPECT_NE(f->inTheRun.find(c.inTheRun), std::string::npos) << f->inTheRun;
  }
}

// nSub k^2 = 2.2 (6.28 / 0.633)^2 = 216.538. The widest mode, the stretch S =
// npts dx, gives 1 / (S^2 216.538) >= sqrt(1.17549e-38) = 1.0842e-19 for S <=
// 2.0638e8 um: dx <= 1.0319e6 um over 200 samples. The narrowest, one
// spacing, gives 1 / (dx^2 216.538) <= sqrt(3.40282e38 / 2000) = 4.1248e17
// for dx >= 1.0581e-10 um.
TEST(TheIndexDifferences, AreOnesTheFitCanSquareAndSum) {
  const struct {
    double dx;
    bool fault;
    std::string inTheRun;
  } cases[] = {
      {0.2, false, ""},
      {1.02e6, false, ""},
      {1.05e6, true, "lose their digits"},
      {1e20, true, "0 / 0 (M6101)"},
      {1.07e-10, false, ""},
      {1.04e-10, true, "overflows (M6104)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dx);
    const std::optional<RangeFault> f = indexDifferenceFault(c.dx, 200, 0.633, 2.2);
    ASSERT_EQ(f.has_value(), c.fault) << (f ? f->what : "no fault");
    if (!f) continue;
    EXPECT_EQ(f->values, (std::vector{Spacing, Count, Wavelength, SubstrateIndex}));
    EXPECT_NE(f->inTheRun.find(c.inTheRun), std::string::npos) << f->inTheRun;
  }
}

// 1 / w^2 within the range for 1 / sqrt(3.40282e38) = 5.4210e-20 <= w <=
// 1 / sqrt(1.17549e-38) = 9.2234e18 um; step / w^3 not above 3.40282e38.
TEST(TheStartWidth, GivesAWidthCoefficientTheRunCanStore) {
  EXPECT_FALSE(startWidthFault(5.0, 0.5));
  EXPECT_FALSE(startWidthFault(5.48e-20, 0.0));
  EXPECT_FALSE(startWidthFault(9.1e18, 9.1e17));
  EXPECT_EQ(startWidthFault(5.36e-20, 0.0)->values, std::vector{StartWidth});
  EXPECT_EQ(startWidthFault(9.4e18, 0.0)->values, std::vector{StartWidth});
  EXPECT_EQ(startWidthFault(0.0, 0.5)->what, "the start value of the distribution length is 0");
  // 1e10 / (1e-10)^3 = 1e40.
  EXPECT_EQ(startWidthFault(1e-10, 1e10)->values, (std::vector{StartWidth, StartWidthStep}));
}

// The brightest amplitude at least 10 x 1e-5 = 1e-4 (an intensity of 1e-8);
// npts A^2 at most 3.40282e38: over 2000 samples an intensity of 1.7014e35,
// a field amplitude of 4.1248e17.
TEST(TheBrightestSample, IsOneTheRunCanReconstructAndSmooth) {
  EXPECT_FALSE(samplePeakFault(1.1e-8, 1, 2000, true));
  EXPECT_FALSE(samplePeakFault(1.68e35, 1, 2000, true));
  EXPECT_FALSE(samplePeakFault(1.02e-4, 1, 2000, false));
  EXPECT_FALSE(samplePeakFault(4.08e17, 1, 2000, false));
  for (const auto& [peak, intensities] : {std::pair{0.98e-8, true}, std::pair{1.72e35, true},
                                          std::pair{0.99e-4, false}, std::pair{4.17e17, false},
                                          std::pair{-3.0, false}, std::pair{1e-297, true}}) {
    SCOPED_TRACE(peak);
    const std::optional<RangeFault> f = samplePeakFault(peak, 7, 2000, intensities);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->values, std::vector{Samples});
    EXPECT_EQ(f->sample, 7);
  }
}

// A run description as a tool reads it: the shipped buried guide's, then
// with one value changed at a time.
TEST(ARunDescription, IsJudgedByEveryRuleAndNamesTheBrightestSample) {
  RunDescription d;
  d.dx = 0.2f;
  d.npts = 200;
  d.lambda = 0.633f;
  d.nSub = 2.2f;
  d.start = {0.0f, 0.01f, 5.0f, 20.0f};
  d.step = {0.001f, 0.001f, 0.5f, 0.5f};
  std::vector<float> samples(200, 0.01f);
  samples[99] = 1.0f;
  EXPECT_TRUE(runRangeFaults(d, samples, true).empty());
  // Samples not read are not judged.
  EXPECT_TRUE(runRangeFaults(d, {}, true).empty());

  RunDescription far = d;
  far.dx = 1e20f;
  ASSERT_EQ(runRangeFaults(far, samples, true).size(), 1u);
  EXPECT_EQ(runRangeFaults(far, samples, true)[0].values, (std::vector{Spacing, Count, Wavelength, SubstrateIndex}));

  // A wavelength that leaves the range is not judged again through the
  // index differences.
  RunDescription shortWave = d;
  shortWave.lambda = 1e-20f;
  ASSERT_EQ(runRangeFaults(shortWave, samples, true).size(), 1u);
  EXPECT_EQ(runRangeFaults(shortWave, samples, true)[0].values, (std::vector{Wavelength, SubstrateIndex}));

  std::vector<float> faint(samples);
  for (float& v : faint) v *= 1e-10f;
  const std::vector<RangeFault> f = runRangeFaults(d, faint, true);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].values, std::vector{Samples});
  EXPECT_EQ(f[0].sample, 100);
}

}  // namespace
}  // namespace wgindex::runfiles
