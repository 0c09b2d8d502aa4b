// The background: from the far tails, from a dark frame, or none; samples the
// subtraction leaves below zero.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "tests/support/run_program.hpp"
#include "tools/prepare/prepare_line.hpp"
#include "tools/prepare/tests/camera_frames.hpp"
#include "tools/prepare/tests/test_images.hpp"

namespace wgindex::prepare {
namespace {

namespace fs = std::filesystem;
using testing::Picture;

// With a pitch of 1 a position in um is also a row number.
constexpr double PITCH = 1.0;
constexpr int32_t WIDTH = 60, HEIGHT = 100;
constexpr double CENTRE = 50.0, W = 12.0, AMPLITUDE = 10000.0;

// Rounded to whole counts, which the 16-bit pixels hold exactly, so the tests can compare with
// EXPECT_EQ and no tolerance. It depends on the row alone, so averaging over columns does not
// change it.
double mode(int32_t y) { return std::round(AMPLITUDE * testing::gaussian(y, CENTRE, W)); }

struct Files {
  fs::path image, dark;
};

// The image is dark(x, y) + the mode; the dark frame is dark(x, y) + extra.
Files write(const std::function<double(int32_t, int32_t)>& dark, double extra) {
  // The image is a TIFF and the dark frame a PNG, so the dark-frame tests also need both readers
  // to deliver the same counts.
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  Files files{dir / "frame.tif", dir / "dark.png"};
  testing::writeTiff(files.image, testing::drawPicture(WIDTH, HEIGHT, 65535.0, [&](int32_t x, int32_t y) {
                       return dark(x, y) + mode(y);
                     }),
                     testing::TiffLayout{});
  testing::writePng(files.dark, testing::drawPicture(WIDTH, HEIGHT, 65535.0, [&](int32_t x, int32_t y) {
                      return dark(x, y) + extra;
                    }),
                    testing::PngLayout{});
  return files;
}

// The background method is left at its default, which the first test expects to be the tails.
PrepareOptions options(const fs::path& image) {
  PrepareOptions o;
  o.source = image;
  o.pixelPitch = PITCH;
  return o;
}

// The truth at every delivered sample, found back from its position.
void expectSamples(const PreparedLine& line, const std::function<double(int32_t)>& truth) {
  // Without this an empty line would pass, as the loop would compare nothing.
  ASSERT_FALSE(line.samples.empty());
  // measurementPosition numbers samples from 1, the vector from 0.
  for (int32_t i = 1; i <= static_cast<int32_t>(line.samples.size()); ++i) {
    // Going back through the position makes the check independent of where the crop begins; lround
    // removes the rounding error of the floating-point offset.
    const auto y = static_cast<int32_t>(std::lround(measurementPosition(line, i) / PITCH));
    EXPECT_EQ(line.samples[static_cast<std::size_t>(i - 1)], truth(y)) << "row " << y;
  }
}

TEST(Background, FromTheTailsIsTheirMedianAndFromADarkFrameIsEveryPixelsOwn) {
  // A dark level of 700 everywhere: both ways leave the mode alone.
  const Files flat = write([](int32_t, int32_t) { return 700.0; }, 0.0);
  const PreparedLine tails = prepareLine(options(flat.image));
  EXPECT_EQ(tails.record.background.method, Background::Tails);
  EXPECT_EQ(tails.record.background.value, 700.0);
  EXPECT_EQ(*tails.record.background.leftMedian, 700.0);
  EXPECT_EQ(*tails.record.background.rightMedian, 700.0);
  expectSamples(tails, mode);

  PrepareOptions withDark = options(flat.image);
  withDark.background = Background::DarkFrame;
  withDark.darkFrame = flat.dark;
  const PreparedLine dark = prepareLine(withDark);
  EXPECT_EQ(dark.record.background.method, Background::DarkFrame);
  // A dark frame has a value for each pixel, so the single figure stays 0.
  EXPECT_EQ(dark.record.background.value, 0.0);
  EXPECT_EQ(dark.record.background.darkFrame, flat.dark);
  expectSamples(dark, mode);

  // A dark level that slopes over the frame, which no single value removes:
  // the dark frame takes it out pixel by pixel.
  const Files sloped = write([](int32_t x, int32_t y) { return 400.0 + 2.0 * x + 3.0 * y; }, 0.0);
  // Only the files change, the method stays DarkFrame. Pixel (10, 50) holds 400 + 20 + 150 = 570
  // in the dark frame and 570 + mode(50) in the image, so the difference is the mode again.
  withDark.source = sloped.image;
  withDark.darkFrame = sloped.dark;
  expectSamples(prepareLine(withDark), mode);
}

TEST(Background, NoneLeavesTheSamplesAsMeasured) {
  // With a dark level of 0 the image is the mode itself, so mode serves as the truth for samples
  // left as they are.
  const Files files = write([](int32_t, int32_t) { return 0.0; }, 0.0);
  PrepareOptions o = options(files.image);
  o.background = Background::None;
  const PreparedLine line = prepareLine(o);
  EXPECT_EQ(line.record.background.value, 0.0);
  expectSamples(line, mode);
}

TEST(Background, BelowZeroAfterTheSubtractionIsSetToZeroAndCounted) {
  // The dark frame is one count above the image's dark level: wherever the
  // mode rounds to 0 the line is -1.
  const Files files = write([](int32_t, int32_t) { return 100.0; }, 1.0);
  PrepareOptions o = options(files.image);
  o.background = Background::DarkFrame;
  o.darkFrame = files.dark;
  const PreparedLine line = prepareLine(o);
  int32_t negatives = 0;
  for (int32_t i = 1; i <= static_cast<int32_t>(line.samples.size()); ++i) {
    // The expected count is worked out over the delivered samples, so negatives in the part
    // cropped away must not be included in negativesClipped. Only rows where the mode is 0 count:
    // a mode of 1 gives exactly 0, which is not below zero.
    if (mode(static_cast<int32_t>(std::lround(measurementPosition(line, i) / PITCH))) - 1.0 < 0.0) ++negatives;
  }
  // Makes sure the case occurs at all; otherwise 0 would equal 0 below and prove nothing.
  EXPECT_GT(negatives, 0);
  EXPECT_EQ(line.record.background.negativesClipped, negatives);
  // A mode of 5 is expected as 4, a mode of 0 as 0 and not -1.
  expectSamples(line, [](int32_t y) { return std::max(0.0, mode(y) - 1.0); });
}

// A dark level that rises across the guide by 3 % of the stripe's peak from
// the frame's first row to its last (1200 counts over 300 rows), with 1 %
// read noise: the line through the two far tails' medians follows it under
// the mode to within one noise level of the average (each median, of some
// 120 samples, is good to 1.25 / sqrt(120) = 0.11 of that level), and the
// tails' middles, 175 rows and so 700 counts apart, are twelve noise levels
// of the average apart: a warning. One level, the constant background,
// leaves some 300 counts, five noise levels, at the crop's ends.
TEST(Background, ThatSlopesByThreePerCentOfThePeakIsTakenOutAsALineAndWarnedOf) {
  testing::CameraFrame frame;
  frame.darkSlope = 0.03 * frame.peak / frame.across;
  const fs::path file = wgindex::testing::makeScratchDirectory() / "frame.tif";
  testing::writeTiff(file, testing::drawFrame(frame), testing::TiffLayout{});
  PrepareOptions o = options(file);
  const auto residual = [&](const PreparedLine& line) {
    // The background subtracted at row y (the line's samples are rows),
    // against the dark level drawn there.
    const BackgroundFacts& b = line.record.background;
    double largest = 0.0;
    for (int32_t y = line.record.positions.cropFirst; y <= line.record.positions.cropLast; ++y) {
      const double subtracted = b.value + b.slopePerUm * (y - line.record.mode.peakSample) * PITCH;
      largest = std::max(largest, std::fabs(subtracted - (frame.dark + frame.darkSlope * y)));
    }
    return largest;
  };
  const double averageNoise = frame.sigma(0.0) / std::sqrt(DEFAULT_BAND_LINES);
  const PreparedLine line = prepareLine(o);
  EXPECT_EQ(line.record.background.shape, BackgroundShape::Line);
  EXPECT_LT(residual(line), averageNoise);
  EXPECT_NEAR(line.record.background.slopePerUm, frame.darkSlope / PITCH, 0.1 * frame.darkSlope / PITCH);
  EXPECT_TRUE(line.record.background.sidesDiffer);
  ASSERT_EQ(line.record.warnings.size(), 1u);
  EXPECT_EQ(line.record.warnings[0].rfind("the background differs between the far tails: ", 0), 0u) << line.record.warnings[0];
  EXPECT_NE(line.record.warnings[0].find("; a line through them is subtracted"), std::string::npos);

  o.backgroundShape = BackgroundShape::Constant;
  const PreparedLine constant = prepareLine(o);
  EXPECT_EQ(constant.record.background.shape, BackgroundShape::Constant);
  EXPECT_EQ(constant.record.background.slopePerUm, 0.0);
  EXPECT_GT(residual(constant), 3.0 * averageNoise);
  ASSERT_EQ(constant.record.warnings.size(), 1u);
  EXPECT_NE(constant.record.warnings[0].find("one level is subtracted"), std::string::npos);
}

TEST(DarkFrame, OfAnotherSizeOrColourOrMissingIsRefused) {
  const Files files = write([](int32_t, int32_t) { return 100.0; }, 0.0);
  // The same options serve all three refusals and only darkFrame changes, so the image itself
  // cannot be the cause.
  PrepareOptions o = options(files.image);
  o.background = Background::DarkFrame;
  o.darkFrame = files.dark.parent_path() / "small.tif";
  // One row short, the smallest difference in height there can be.
  testing::writeTiff(o.darkFrame, testing::drawPicture(WIDTH, HEIGHT - 1, 65535.0, [](int32_t, int32_t) { return 100.0; }),
                     testing::TiffLayout{});
  // Caught by hand because the message is checked too, not just the type of the exception.
  try {
    prepareLine(o);
    FAIL() << "a dark frame of another size was taken";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), o.darkFrame.string() + ": the dark frame is 60 x 99 pixels, the image 60 x 100");
  }

  o.darkFrame = files.dark.parent_path() / "colour.png";
  // 60 x 100 pixels of three channels, 18000 values of 100. The size matches the image, so the
  // colour alone is left to be refused.
  Picture colour{WIDTH, HEIGHT, 3, std::vector<uint16_t>(static_cast<std::size_t>(WIDTH * HEIGHT * 3), 100)};
  testing::writePng(o.darkFrame, colour, testing::PngLayout{});
  try {
    prepareLine(o);
    FAIL() << "an RGB dark frame was taken";
  } catch (const InputError& e) {
    // rfind from position 0 tests how the message begins; its ending is left open.
    EXPECT_EQ(std::string(e.what()).rfind(o.darkFrame.string() + ": the image is not plain grayscale but RGB", 0), 0u) << e.what();
  }

  o.darkFrame = files.dark.parent_path() / "missing.tif";
  try {
    prepareLine(o);
    FAIL() << "a missing dark frame was passed over";
  } catch (const InputError& e) {
    // The file was never written. The last words are the system's text for ENOENT, not the tool's
    // own.
    EXPECT_EQ(std::string(e.what()), "cannot open " + o.darkFrame.string() + ": No such file or directory");
  }
}

}  // namespace
}  // namespace wgindex::prepare
