// What wgindex-synth's realism options put into a camera frame's truth: the
// integrating pixel's light against the closed form of a pixel's mean, and
// the background gradient's levels at the frame's edges.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"
#include "tools/synth/frame_truth.hpp"
#include "tools/synth/tests/synth_run.hpp"

namespace wgindex::synth::testing {
namespace {

namespace fs = std::filesystem;

// The crystal guide's mode is 2.6 um wide at half maximum: 0.4 um pixels are
// coarse enough for the pixel's mean to differ from its centre's light by
// half a percent of the peak.
const std::vector<std::string> COARSE = {"--lambda", "0.633", "--nsub",   "2.2",  "--dn",    "0.01", "--width", "5",
                                         "--centre", "12.1",  "--dx",     "0.4",  "--npts",  "60",   "--lines", "3",
                                         "--image",  "f.tif"};

FrameTruth frameOf(const fs::path& dir, std::vector<std::string> options) {
  std::vector<std::string> arguments{dir.string()};
  arguments.insert(arguments.end(), COARSE.begin(), COARSE.end());
  arguments.insert(arguments.end(), options.begin(), options.end());
  fs::create_directories(dir);
  const ProgramResult r = runSynth(dir, arguments);
  if (r.status != 0) throw std::runtime_error("wgindex-synth failed: " + r.err);
  return readFrameTruth(dir / "frame_truth.txt");
}

// A pixel of width h centred at x holds the mean of f over [x - h/2, x + h/2]:
// by Taylor's series f + h^2 f2/24 + h^4 f4/1920 + h^6 f6/322560 + ... (fN
// the Nth derivative at x). In the centre values' differences
// D2 = h^2 f2 + h^4 f4/12 + h^6 f6/360 and D4 = h^4 f4 + h^6 f6/6 that is
// f + D2/24 - 17 D4/5760 + r, the rest r = (1/322560 + 13/34560) h^6 f6 =
// 3.8e-4 h^6 f6.
TEST(IntegratingPixels, HoldTheMeanOfTheLightOverTheirWidth) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  const FrameTruth centre = frameOf(dir / "centre", {"--tilt", "0"});
  const FrameTruth mean = frameOf(dir / "mean", {"--integrate"});
  ASSERT_EQ(centre.pixels.size(), mean.pixels.size());
  std::vector<double> predicted(centre.pixels.size(), 0.0);
  double largest = 0.0, correction = 0.0;
  for (std::size_t k = 2; k + 2 < centre.pixels.size(); ++k) {
    const auto f = [&](std::size_t j) { return centre.pixels[j].light; };
    const double d2 = f(k + 1) - 2.0 * f(k) + f(k - 1);
    const double d4 = f(k + 2) - 4.0 * f(k + 1) + 6.0 * f(k) - 4.0 * f(k - 1) + f(k - 2);
    predicted[k] = f(k) + d2 / 24.0 - 17.0 * d4 / 5760.0;
    largest = std::max(largest, predicted[k]);
    correction = std::max(correction, std::abs(predicted[k] - f(k)));
  }
  // Both lines are scaled to a brightest pixel at the peak: so is the
  // prediction. The mode is near a Gaussian of sigma 1.1 um, whose f6 at the
  // peak is 15 / sigma^6 of it: r is 3.8e-4 * 15 * (0.4 / 1.1)^6 = 1.3e-5 of
  // the peak. The comparison allows 3e-5, a hundredth of the correction
  // itself (which the first check shows is there).
  const double peak = centre.peakLight;
  EXPECT_GT(correction, 3e-3 * peak);
  for (std::size_t k = 2; k + 2 < centre.pixels.size(); ++k) {
    EXPECT_NEAR(mean.pixels[k].light, predicted[k] * peak / largest, 3e-5 * peak) << "pixel " << k;
  }
  fs::remove_all(dir);
}

// The defaults of a 12-bit camera in a 16-bit file: the dark level 2 % of
// 4095 (82 counts), the peak 60 % (2457). A gradient of 0.05 of the peak
// spans 122.85 counts from the first pixel to the last, level at the middle.
TEST(BackgroundGradient, RisesAcrossTheFrameAboutTheDarkLevelOfTheCamerasRange) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  const FrameTruth t = frameOf(dir, {"--camera-bits", "12", "--gradient", "0.05"});
  EXPECT_DOUBLE_EQ(t.rangeTop, 4095.0);
  EXPECT_NEAR(t.peakLight, 2457.0, 1e-6);
  EXPECT_NEAR(t.backgroundFirst, 82.0 - 61.425, 1e-9);
  EXPECT_NEAR(t.backgroundLast, 82.0 + 61.425, 1e-9);
  EXPECT_NEAR(t.pixels[30].background - t.pixels[29].background, 122.85 / 59.0, 1e-9);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace wgindex::synth::testing
