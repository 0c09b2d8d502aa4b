// The camera's noise from the band's own lines, sigma^2 = a + b S, against
// the noise the frames were drawn with: read-limited and shot-limited, tilted
// and binned; and a table's, which has no band.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <string>

#include "tests/support/run_program.hpp"
#include "tools/prepare/prepare_line.hpp"
#include "tools/prepare/tests/camera_frames.hpp"

namespace wgindex::prepare {
namespace {

namespace fs = std::filesystem;
using testing::CameraFrame;

struct Camera {
  const char* name;
  std::function<void(CameraFrame&)> adjust;
  int32_t binFactor;
};

void PrintTo(const Camera& c, std::ostream* out) { *out << c.name; }

class NoiseModelOf : public ::testing::TestWithParam<Camera> {};

// The read-limited frames have 1 % read noise (400 counts), the shot-limited
// 0.3 % read noise and shot noise of 2 % at the peak (16 counts per
// photoelectron: 16 * 40000 = 800^2), so that at the peak the shot noise's
// variance is 44 times the read noise's.
void readLimited(CameraFrame& f) { f.readSigma = 0.01 * f.peak; }
void shotLimited(CameraFrame& f) {
  f.readSigma = 0.003 * f.peak;
  f.gain = std::pow(0.02 * f.peak, 2) / f.peak;
}

// a from some 300 samples of 50 degrees of freedom each is good to 1 %; b
// rests on the 40 or so brightest samples, where the shot noise dominates:
// 5 % for a and 15 % for b are four or more of their errors, and the
// model's sigma, half their relative error, within 10 % of the truth at the
// tails and at the peak is a third of the 1.3 the intake is held to.
TEST_P(NoiseModelOf, GivesTheCamerasNoiseAndEverySamplesSigma) {
  CameraFrame frame;
  GetParam().adjust(frame);
  const fs::path file = wgindex::testing::makeScratchDirectory() / "frame.tif";
  testing::writeTiff(file, testing::drawFrame(frame), testing::TiffLayout{});
  PrepareOptions o;
  o.source = file;
  o.pixelPitch = 1.0;
  o.cut = CutLines::Columns;  // the binned frame is narrower along the guide than across it
  const PreparedLine line = prepareLine(o);
  const NoiseModel& m = line.record.noise.model;
  EXPECT_EQ(m.method, "band spread");
  EXPECT_EQ(m.lines, line.record.cut->count);
  EXPECT_TRUE(m.agrees) << m.tailRatio;
  EXPECT_TRUE(line.record.warnings.empty());
  const double read = frame.sigma(0.0) * frame.sigma(0.0);
  EXPECT_NEAR(m.a / read, 1.0, 0.05);
  if (frame.gain > 0.0) {
    EXPECT_NEAR(m.b / frame.gain, 1.0, 0.15);
  } else {
    EXPECT_LT(m.b * frame.peak, 0.1 * read);
  }
  ASSERT_EQ(line.record.positions.binFactor, GetParam().binFactor);
  if (line.record.tilt->corrected) return;  // the interpolation's own share is not drawn here

  // Without a tilt, a run sample is the mean of n f pixels of the light y on
  // average: its variance is (read^2 + 1/12 + gain y) / (n f).
  const double pixels = line.record.cut->count * GetParam().binFactor;
  const auto truth = [&](double y) { return std::sqrt((read + frame.gain * y) / pixels); };
  const double peak = line.record.mode.peakValue;
  EXPECT_NEAR(std::sqrt(m.runA) / truth(0.0), 1.0, 0.1);
  EXPECT_NEAR(std::sqrt(m.runA + m.runB * peak) / truth(peak), 1.0, 0.1);
  const std::vector<double>& sigma = line.record.noise.sampleSigma;
  ASSERT_EQ(sigma.size(), line.samples.size());
  const auto brightest = std::max_element(line.samples.begin(), line.samples.end()) - line.samples.begin();
  EXPECT_NEAR(sigma[static_cast<std::size_t>(brightest)] / truth(peak), 1.0, 0.1);
  EXPECT_NEAR(sigma.front() / truth(std::max(0.0f, line.samples.front())), 1.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, NoiseModelOf,
    ::testing::Values(Camera{"ReadLimited", readLimited, 1}, Camera{"ShotLimited", shotLimited, 1},
                      Camera{"ShotLimitedAndTilted",
                             [](CameraFrame& f) {
                               shotLimited(f);
                               f.tiltDeg = 2.5;
                             },
                             1},
                      // 20 lines of 4200 samples, a mode 300 rows wide: the
                      // crop holds some 3900 samples, binned by 2.
                      Camera{"ReadLimitedAndBinned",
                             [](CameraFrame& f) {
                               readLimited(f);
                               f.along = 20;
                               f.across = 4200;
                               f.centre = 2100.0;
                               f.w = 300.0;
                             },
                             2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NoiseModelOfATable, IsTheFarTailsReadNoise) {
  // 600 samples of a mode with normal noise of 10: the tails' estimate from
  // some 400 pairs is good to 4 %; 20 % is five of those.
  std::mt19937_64 engine(3);
  std::normal_distribution<double> noise(0.0, 10.0);
  std::string text = "x_um,I\n";
  for (int32_t k = 0; k < 600; ++k) {
    text += std::to_string(0.1 * k) + "," + std::to_string(100.0 + 1000.0 * testing::gaussian(k, 300.0, 20.0) + noise(engine)) + "\n";
  }
  const fs::path file = wgindex::testing::makeScratchDirectory() / "scan.csv";
  wgindex::testing::writeFile(file, text);
  PrepareOptions o;
  o.source = file;
  const PreparedLine line = prepareLine(o);
  const NoiseModel& m = line.record.noise.model;
  EXPECT_EQ(m.method, "tails");
  EXPECT_EQ(m.b, 0.0);
  EXPECT_EQ(m.runB, 0.0);
  EXPECT_EQ(m.lines, 1);
  EXPECT_NEAR(std::sqrt(m.a) / 10.0, 1.0, 0.2);
  EXPECT_EQ(m.runA, line.record.noise.averaged * line.record.noise.averaged);
  for (const double s : line.record.noise.sampleSigma) EXPECT_EQ(s, std::sqrt(m.runA));
  EXPECT_FALSE(line.record.tilt.has_value());
  EXPECT_FALSE(line.record.averaging.has_value());
}

}  // namespace
}  // namespace wgindex::prepare
