// Hot pixels, a cosmic ray and saturated pixels outside the mode: the band's
// clipped mean goes through them without an option, as if they were not there.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "tests/support/run_program.hpp"
#include "tools/prepare/prepare_line.hpp"
#include "tools/prepare/tests/camera_frames.hpp"

namespace wgindex::prepare {
namespace {

namespace fs = std::filesystem;
using testing::CameraFrame;
using testing::HotPixel;

PreparedLine prepared(const CameraFrame& frame) {
  const fs::path file = wgindex::testing::makeScratchDirectory() / "frame.tif";
  testing::writeTiff(file, testing::drawFrame(frame), testing::TiffLayout{});
  PrepareOptions o;
  o.source = file;
  o.pixelPitch = 1.0;
  return prepareLine(o);
}

// The default frame's stripe (row 150, w = 10, read noise 400 counts, 1 % of
// its peak): it lies above 1 % of its peak within w sqrt(ln 100) = 21.5 rows
// of its middle, and the crop adds that extent's own length on each side, so
// rows 150 +- 65 hold the crop. Hot pixels go into the band's columns
// (around the middle, 60) in rows 0 to 79 and 221 to 299, well outside it.
std::vector<HotPixel> hotPixelsOutsideTheMode(const CameraFrame& frame) {
  std::mt19937_64 engine(99);
  std::uniform_int_distribution<int32_t> column(40, 80), row(0, 158);
  // 4000 counts and more above the dark level: 10 read-noise levels and
  // more, twice the clip's 5.
  std::uniform_real_distribution<double> excess(4000.0, 20000.0);
  std::vector<HotPixel> hot;
  for (int32_t i = 0; i < 40; ++i) {
    const int32_t r = row(engine);
    const auto value = static_cast<uint16_t>(i < 3 ? 65535.0 : frame.dark + excess(engine));
    hot.push_back({column(engine), r < 80 ? r : r + 141, value});
  }
  return hot;
}

// The same frame without its hot pixels is the truth: every sample of the
// average lies within one noise level of the average of the clean frame's (a
// replaced pixel stands in for the clean one within that pixel's own noise,
// which the 51 lines divide by 51: 0.14 of the average's noise level for
// each sigma), where a hot pixel of 4000 counts left in would move its
// sample by 4000 / 51 = 78 counts, 1.4 noise levels, and most by more.
TEST(ClippedMean, GoesThroughFortyHotPixelsOutsideTheModeWithoutAnOptionAndTheTrueNoise) {
  CameraFrame frame;
  const PreparedLine clean = prepared(frame);
  frame.hot = hotPixelsOutsideTheMode(frame);
  const PreparedLine line = prepared(frame);

  const SaturationFacts& s = line.record.saturation;
  EXPECT_EQ(s.count, 3);
  EXPECT_EQ(s.inMode, 0);
  EXPECT_EQ(s.outsideMode, 3);
  // All 37 others are clipped; at 5 sigma a clean band of 51 x 300 pixels
  // has 0.01 good pixels beyond the clip.
  EXPECT_EQ(line.record.averaging->replacedPixels, 37);
  EXPECT_EQ(clean.record.averaging->replacedPixels, 0);

  // The truth: read noise of 400 counts and the rounding's 1/12. The model's
  // a rests on 300 samples of 50 degrees of freedom each (its sigma to 0.6 %),
  // the pooled one-line estimate on some 10000 tail pairs (0.9 %): 10 % is
  // more than ten of their errors, and a fifth of the 1.3 the intake is held
  // to; the hot pixels left in would make it several times the truth.
  const double truth = frame.sigma(0.0);
  EXPECT_NEAR(std::sqrt(line.record.noise.model.a) / truth, 1.0, 0.1);
  EXPECT_NEAR(line.record.noise.oneLine / truth, 1.0, 0.1);
  EXPECT_TRUE(line.record.noise.model.agrees);

  const double averageNoise = truth / std::sqrt(line.record.cut->count);
  ASSERT_EQ(line.samples.size(), clean.samples.size());
  for (std::size_t i = 0; i < line.samples.size(); ++i) {
    EXPECT_NEAR(line.samples[i], clean.samples[i], averageNoise) << "sample " << i + 1;
  }
  EXPECT_TRUE(line.record.warnings.empty());
}

TEST(ClippedMean, TakesOutACosmicRayAcrossTheModesPeak) {
  // Three pixels of one line at the peak, 20000 counts above it: unclipped,
  // 390 counts (seven noise levels of the average) on three samples.
  CameraFrame frame;
  const PreparedLine clean = prepared(frame);
  for (int32_t y = 149; y <= 151; ++y) frame.hot.push_back({60, y, static_cast<uint16_t>(frame.dark + 60000.0)});
  const PreparedLine line = prepared(frame);
  EXPECT_EQ(line.record.saturation.count, 0);
  EXPECT_EQ(line.record.averaging->replacedPixels, 3);
  const double averageNoise = frame.sigma(frame.peak) / std::sqrt(line.record.cut->count);
  for (std::size_t i = 0; i < line.samples.size(); ++i) {
    EXPECT_NEAR(line.samples[i], clean.samples[i], averageNoise) << "sample " << i + 1;
  }
}

// A hot pixel at the top of the range on the stripe itself, in a frame
// tilted by 2.5 degrees (the lines are shifted, so the pixel enters four
// samples of the average): it touches the mode, so it refuses the frame,
// naming the option; allowed, it is averaged as it is, which the clipping
// then takes out like any other hot pixel.
TEST(ClippedMean, RefusesASaturatedPixelOnTheModeAndWhenAllowedClipsIt) {
  CameraFrame frame;
  frame.tiltDeg = 2.5;
  const PreparedLine clean = prepared(frame);
  const int32_t x = 70;
  const auto y = static_cast<int32_t>(std::lround(frame.centre + std::tan(2.5 * std::numbers::pi / 180.0) * (x - frame.middle())));
  frame.hot.push_back({x, y, 65535});
  const fs::path file = wgindex::testing::makeScratchDirectory() / "frame.tif";
  testing::writeTiff(file, testing::drawFrame(frame), testing::TiffLayout{});
  PrepareOptions o;
  o.source = file;
  o.pixelPitch = 1.0;
  try {
    prepareLine(o);
    FAIL() << "a saturated pixel on the mode was taken";
  } catch (const InputError& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.rfind(file.string() + ": 1 saturated pixels in the cut band (at or above 65535", 0), 0u) << message;
    EXPECT_NE(message.find("first at column 70 row " + std::to_string(y) + ";"), std::string::npos) << message;
    EXPECT_NE(message.find("--allow-saturated"), std::string::npos) << message;
  }
  o.allowSaturated = true;
  const PreparedLine line = prepareLine(o);
  EXPECT_EQ(line.record.saturation.inMode, 1);
  EXPECT_EQ(line.record.saturation.outsideMode, 0);
  EXPECT_TRUE(line.record.tilt->corrected);
  EXPECT_GE(line.record.averaging->replacedPixels, 1);
  const double averageNoise = frame.sigma(frame.peak) / std::sqrt(line.record.cut->count);
  ASSERT_EQ(line.samples.size(), clean.samples.size());
  for (std::size_t i = 0; i < line.samples.size(); ++i) {
    EXPECT_NEAR(line.samples[i], clean.samples[i], averageNoise) << "sample " << i + 1;
  }
}

}  // namespace
}  // namespace wgindex::prepare
