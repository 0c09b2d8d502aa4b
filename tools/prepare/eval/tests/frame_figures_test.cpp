// The frame evaluation's own figures on lines made by hand: the run's
// samples lined up with the truth's pixels, and the background left in the
// tails read through the run's clipping of negative samples.

#include "tools/prepare/eval/frame_figures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace wgindex::evaluation {
namespace {

// A mode of peak 10000 counts and 5 pixels' deviation at pixel 1000 of 2000,
// each pixel's averaged noise 10 counts; the run's sample i is pixel i - 1
// (pitch 0.25 um, offset -0.25 um), its samples the truth plus `offset` plus
// Gaussian noise, negatives set to 0 as the run sets them.
FrameResult handMadeRun(double offset, uint64_t seed) {
  FrameResult r;
  r.setup.kind.name = "plain";
  synth::FrameTruth& t = r.frame.truth;
  t.peakLight = 10000.0;
  t.sigmaTailAverage = 10.0;
  PreparedFrame& p = r.frame.prepared;
  p.json = R"({"positions": {"pitch_um": 0.25, "crop_first": 0, "bin_factor": 1, "offset_um": -0.25}})";
  p.dx = 0.25f;
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> gaussian(0.0, 10.0);
  for (int32_t k = 0; k < 2000; ++k) {
    const double z = (k - 1000) / 5.0;
    const double light = 10000.0 * std::exp(-0.5 * z * z);
    t.pixels.push_back({k, 0.0, light, 0.0, 10.0});
    p.samples.push_back(static_cast<float>(std::max(0.0, light + offset + gaussian(engine))));
  }
  return r;
}

// In the tails half the samples of an unbiased line are held at 0: their
// plain mean would read +0.4 noise levels (the mean of max(X, 0) is sigma /
// sqrt(2 pi)). Each side's 985 samples give the offset to about 0.05 noise
// levels (censoring costs some of the information); 0.2 is four of that.
TEST(FrameFigures, BackgroundLeftInTheTailsIsReadThroughTheRunsClippingAtZero) {
  for (const double offset : {-5.0, 0.0, 15.0}) {
    const Figure f = backgroundResidual(handMadeRun(offset, 7));
    ASSERT_TRUE(f.value) << f.none << " " << f.missingKey;
    EXPECT_NEAR(*f.value, offset / 10.0, 0.2) << "offset " << offset;
  }
}

// Lined up pixel by pixel, the line misses the truth by its noise: 10 counts
// of 10000. An RMS over the mode's 31 samples scatters by 1/sqrt(62) = 13 %
// of itself; 35 % is under three of that. Off by one pixel it would miss by
// a tenth of the peak.
TEST(FrameFigures, LineErrorComparesEachSampleWithItsOwnPixel) {
  const Figure f = lineError(handMadeRun(0.0, 8));
  ASSERT_TRUE(f.value) << f.none << " " << f.missingKey;
  EXPECT_NEAR(*f.value, 1e-3, 3.5e-4);
}

// A record without the key a figure reads says which key it lacks; with the
// keys, the figure is there: a = 400 and b = 0.12 counts give sigma 20 at
// S = 0 and 40 at the peak's 10000 counts, the truths' own.
TEST(FrameFigures, NameTheKeyOfPrepareJsonTheyLackAndReadItWhereItIs) {
  FrameResult r = handMadeRun(0.0, 9);
  r.frame.truth.sigmaTailOneLine = 20.0;
  r.frame.truth.sigmaPeakOneLine = 40.0;
  r.frame.truth.tiltDeg = 2.5;
  const Figure missing = modelTailRatio(r);
  EXPECT_FALSE(missing.value);
  EXPECT_EQ(missing.none, "n/a");
  EXPECT_EQ(missing.missingKey, "noise");
  EXPECT_EQ(tiltError(r).missingKey, "tilt");
  r.frame.prepared.json = R"({"noise": {"one_line": 21, "model": {"method": "band spread", "a": 400, "b": 0.12}},
                              "tilt": {"angle_deg": 2.6, "sigma_deg": 0.01}})";
  EXPECT_DOUBLE_EQ(*modelTailRatio(r).value, 1.0);
  EXPECT_DOUBLE_EQ(*modelPeakRatio(r).value, 1.0);
  EXPECT_DOUBLE_EQ(*farTailRatio(r).value, 1.05);
  EXPECT_NEAR(*tiltError(r).value, 0.1, 1e-12);
}

}  // namespace
}  // namespace wgindex::evaluation
