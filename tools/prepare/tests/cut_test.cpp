// The cut across the guide: its direction, its band, the average and its noise.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <string>

#include "tests/support/run_program.hpp"
#include "tools/prepare/prepare_line.hpp"
#include "tools/prepare/tests/test_images.hpp"

namespace wgindex::prepare {
namespace {

namespace fs = std::filesystem;
using testing::Picture;

constexpr double PITCH = 0.25;  // um

PrepareOptions imageOptions(const fs::path& source) {
  PrepareOptions options;
  options.source = source;
  options.pixelPitch = PITCH;
  return options;
}

fs::path tiffOf(const Picture& picture) {
  const fs::path file = wgindex::testing::makeScratchDirectory() / "frame.tif";
  testing::writeTiff(file, picture, testing::TiffLayout{});
  return file;
}

TEST(NoisyStripe, AveragedOverTheBandMeetsTheTruthWithItsNoiseDownBySqrtCount) {
  // A horizontal stripe, uniform along the guide, 1 % pixel noise on a
  // background of ten noise levels (so that nothing is clipped at 0).
  constexpr int32_t width = 200, height = 1000;
  constexpr double background = 3000.0, amplitude = 30000.0, sigma = 300.0, centre = 500.0, w = 20.0;
  std::mt19937_64 generator(12);
  std::normal_distribution<double> noise(0.0, sigma);
  const Picture picture = testing::drawPicture(width, height, 65535.0, [&](int32_t, int32_t y) {
    return background + amplitude * testing::gaussian(y, centre, w) + noise(generator);
  });
  const PreparedLine line = prepareLine(imageOptions(tiffOf(picture)));

  const CutFacts& cut = *line.record.cut;
  EXPECT_EQ(cut.lines, CutLines::Columns);
  EXPECT_EQ(cut.count, DEFAULT_BAND_LINES);
  EXPECT_EQ(cut.lastLine - cut.firstLine + 1, cut.count);

  // Rounding to whole counts adds a uniform error of variance 1/12.
  const double pixelNoise = std::sqrt(sigma * sigma + 1.0 / 12.0);
  const double meanNoise = pixelNoise / std::sqrt(cut.count);
  // Five standard errors of a 51-line mean; the background's median over
  // some 900 tail samples adds under a twentieth of one.
  const double tolerance = 5.5 * meanNoise;
  for (int32_t i = 1; i <= static_cast<int32_t>(line.samples.size()); ++i) {
    const double y = measurementPosition(line, i) / PITCH;
    EXPECT_NEAR(line.samples[static_cast<std::size_t>(i - 1)], amplitude * testing::gaussian(y, centre, w), tolerance)
        << "sample " << i << " at row " << y;
  }
  EXPECT_NEAR(line.record.background.value, background, tolerance);

  // The root mean square of n neighbouring differences estimates the noise
  // to a relative standard error of about 0.87 / sqrt(n) (the differences
  // overlap). One line pools 51 x ~900 of them (0.4 %), the average has ~900
  // (2.9 %); the tolerances are five of those errors and more.
  const NoiseFacts& noiseFacts = line.record.noise;
  EXPECT_GT(noiseFacts.tailPairs, 800);
  EXPECT_NEAR(noiseFacts.oneLine / pixelNoise, 1.0, 0.05);
  EXPECT_NEAR(noiseFacts.averaged / meanNoise, 1.0, 0.15);
  EXPECT_NEAR(noiseFacts.oneLine / noiseFacts.averaged / std::sqrt(cut.count), 1.0, 0.15);
}

TEST(NoisyStripe, NoiseIsMeasuredAlongEachLineNotFromLineToLine) {
  // Noise-free, but every other column (line) sits 50 counts higher, as a
  // camera's column offsets do. Along each line the differences are those of
  // the average (what is left of the mode in the tails), so the two figures
  // agree; differences taken across lines would add the 50-count steps.
  const Picture picture = testing::drawPicture(120, 300, 65535.0, [](int32_t x, int32_t y) {
    return 500.0 + 50.0 * (x % 2) + 30000.0 * testing::gaussian(y, 150.0, 10.0);
  });
  const PreparedLine line = prepareLine(imageOptions(tiffOf(picture)));
  ASSERT_EQ(line.record.cut->lines, CutLines::Columns);
  EXPECT_NEAR(line.record.noise.oneLine, line.record.noise.averaged, 1e-9 * line.record.noise.averaged);
}

// A stripe across the guide (a Gaussian of half-width 8 pixels), lit along
// the guide by a Gaussian envelope of half-width 40 pixels; noise-free, so
// that the band holding the most light is centred exactly on the envelope.
struct Stripe {
  const char* name;
  bool horizontal;
  CutLines lines;
};

void PrintTo(const Stripe& c, std::ostream* out) { *out << c.name; }

class StripeDirection : public ::testing::TestWithParam<Stripe> {};

TEST_P(StripeDirection, SetsTheCutAcrossTheNarrowExtentThroughTheBrightestBand) {
  const Stripe& c = GetParam();
  constexpr int32_t across = 200, along = 300;
  constexpr double centreAcross = 90.0, centreAlong = 170.0;
  const int32_t width = c.horizontal ? along : across, height = c.horizontal ? across : along;
  const Picture picture = testing::drawPicture(width, height, 65535.0, [&](int32_t x, int32_t y) {
    const int32_t a = c.horizontal ? y : x, b = c.horizontal ? x : y;
    return 500.0 + 40000.0 * testing::gaussian(a, centreAcross, 8.0) * testing::gaussian(b, centreAlong, 40.0);
  });
  const PreparedLine line = prepareLine(imageOptions(tiffOf(picture)));
  const CutFacts& cut = *line.record.cut;
  EXPECT_EQ(cut.lines, c.lines);
  EXPECT_FALSE(cut.linesFromOption);
  EXPECT_LT(c.horizontal ? *cut.modeHeightRows : *cut.modeWidthColumns,
            c.horizontal ? *cut.modeWidthColumns : *cut.modeHeightRows);
  EXPECT_EQ(cut.peakLine, static_cast<int32_t>(centreAlong));
  EXPECT_FALSE(cut.peakLineFromOption);
  EXPECT_EQ(cut.count, DEFAULT_BAND_LINES);
  EXPECT_EQ(cut.firstLine, cut.peakLine - DEFAULT_BAND_LINES / 2);
  EXPECT_EQ(cut.lastLine, cut.peakLine + DEFAULT_BAND_LINES / 2);
  // The mode's peak lies where the stripe's does.
  EXPECT_EQ(line.record.mode.peakSample, static_cast<int32_t>(centreAcross));
}

INSTANTIATE_TEST_SUITE_P(Frames, StripeDirection,
                         ::testing::Values(Stripe{"Horizontal", true, CutLines::Columns},
                                           Stripe{"Vertical", false, CutLines::Rows}),
                         [](const auto& info) { return std::string(info.param.name); });

// A horizontal stripe in a frame of 300 columns.
fs::path plainStripe() {
  return tiffOf(testing::drawPicture(300, 200, 65535.0, [](int32_t, int32_t y) {
    return 500.0 + 40000.0 * testing::gaussian(y, 90.0, 8.0);
  }));
}

TEST(GivenBand, NearTheEdgeShrinksToTheLargestThatFitsAroundTheLine) {
  PrepareOptions options = imageOptions(plainStripe());
  options.line = 10;
  const CutFacts cut = *prepareLine(options).record.cut;
  // Lines 10 - (c - 1) / 2 ... must start at column 0 or later: c = 22 is the
  // largest count, lines 0 to 21.
  EXPECT_EQ(cut.count, 22);
  EXPECT_EQ(cut.firstLine, 0);
  EXPECT_EQ(cut.lastLine, 21);
  EXPECT_EQ(cut.peakLine, 10);
  EXPECT_TRUE(cut.peakLineFromOption);
  EXPECT_FALSE(cut.countFromOption);
}

TEST(GivenBand, ThatDoesNotFitOrLiesOutsideTheFrameIsRefused) {
  PrepareOptions options = imageOptions(plainStripe());
  options.line = 10;
  options.bandLines = 51;
  try {
    prepareLine(options);
    FAIL() << "a band beyond the frame was taken";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), options.source.string() +
                                         ": a band of 51 columns around column 10 reaches beyond the frame (columns 0 to 299)");
  }
  options.line = 300;
  options.bandLines.reset();
  EXPECT_THROW(prepareLine(options), UsageError);
  options.line.reset();
  options.bandLines = 0;
  EXPECT_THROW(prepareLine(options), UsageError);
}

TEST(GivenBand, AndGivenLinesReadTheFrameOnceAndAverageThoseLines) {
  // Columns 100 to 104 hold a stripe twice as bright as the rest: the
  // average of the band 100 +- 2 is that stripe alone.
  const fs::path file = tiffOf(testing::drawPicture(300, 200, 65535.0, [](int32_t x, int32_t y) {
    return 500.0 + (x >= 100 && x <= 104 ? 2.0 : 1.0) * 20000.0 * testing::gaussian(y, 90.0, 8.0);
  }));
  PrepareOptions options = imageOptions(file);
  options.cut = CutLines::Columns;
  options.line = 102;
  options.bandLines = 5;
  const PreparedLine line = prepareLine(options);
  EXPECT_FALSE(line.record.cut->modeHeightRows.has_value());
  EXPECT_TRUE(line.record.cut->linesFromOption);
  EXPECT_EQ(line.record.mode.peakValue, std::round(500.0 + 40000.0) - 500.0);
}

}  // namespace
}  // namespace wgindex::prepare
