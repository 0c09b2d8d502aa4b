// The mode on the line: refused when absent, cut off or without background;
// its crop and the positions that lead back to the measurement.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <string>

#include "tests/support/run_program.hpp"
#include "tools/prepare/prepare_line.hpp"
#include "tools/prepare/tests/test_images.hpp"

namespace wgindex::prepare {
namespace {

namespace fs = std::filesystem;

constexpr int32_t WIDTH = 60, HEIGHT = 100;

fs::path frameOf(const std::function<double(int32_t, int32_t)>& value, int32_t height = HEIGHT) {
  const fs::path file = wgindex::testing::makeScratchDirectory() / "frame.tif";
  testing::writeTiff(file, testing::drawPicture(WIDTH, height, 65535.0, value), testing::TiffLayout{});
  return file;
}

// A horizontal stripe on a background of 500.
std::function<double(int32_t, int32_t)> stripeAt(double centre, double w) {
  return [=](int32_t, int32_t y) { return 500.0 + 20000.0 * testing::gaussian(y, centre, w); };
}

struct Refusal {
  const char* name;
  std::function<fs::path()> source;
  std::string start;  // of the message, after "<file>: "
  bool columns = false;
};

void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, WithTheReasonAndThePlace) {
  const Refusal& c = GetParam();
  PrepareOptions o;
  o.source = c.source();
  o.pixelPitch = 1.0;
  if (c.columns) o.cut = CutLines::Columns;
  try {
    prepareLine(o);
    FAIL() << "accepted";
  } catch (const InputError& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.rfind(o.source.string() + ": " + c.start, 0), 0u) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Refused,
    ::testing::Values(
        Refusal{"ModeAtTheTopEdge", [] { return frameOf(stripeAt(3.0, 8.0)); }, "the mode reaches the edge of the frame at row 0: "},
        Refusal{"ModeAtTheBottomEdge", [] { return frameOf(stripeAt(97.0, 8.0)); },
                "the mode reaches the edge of the frame at row 99: "},
        Refusal{"FlatFrame", [] { return frameOf([](int32_t, int32_t) { return 1234.0; }); },
                "no mode in the cut: every sample is 1234"},
        Refusal{"NoiseOnly",
                [] {
                  std::mt19937_64 generator(5);
                  std::normal_distribution<double> noise(1000.0, 20.0);
                  return frameOf([&](int32_t, int32_t) { return noise(generator); });
                },
                "no mode in the cut: its brightest sample stands "},
        // Half-maximum 167 rows wide in a frame of 100.
        Refusal{"ModeFillingTheFrame", [] { return frameOf(stripeAt(50.0, 100.0)); },
                "the mode leaves too little background: its half-maximum core spans row ", true},
        Refusal{"TooFewSamples", [] { return frameOf(stripeAt(5.0, 2.0), 10); },
                "the cut holds 10 samples; at least 16 are needed", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModeAtTheEndOfATable, IsRefusedAtItsLine) {
  std::string text = "x_um,I\n";
  for (int32_t k = 0; k < 100; ++k) text += std::to_string(k) + "," + std::to_string(10000.0 * testing::gaussian(k, 97.0, 8.0)) + "\n";
  const fs::path file = wgindex::testing::makeScratchDirectory() / "scan.csv";
  wgindex::testing::writeFile(file, text);
  PrepareOptions o;
  o.source = file;
  try {
    prepareLine(o);
    FAIL() << "accepted";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(file.string() + ": the mode reaches the end of the table at line 101: ", 0), 0u)
        << e.what();
  }
}

TEST(Positions, LeadBackToThePixelsAndFromTheSurface) {
  // A stripe centred on row 200 of 400, half-width 10 rows; a camera pixel of
  // 6.5 um behind a magnification of 20: 0.325 um in the object plane.
  constexpr double centre = 200.0, w = 10.0, pitch = 6.5 / 20.0;
  const auto pixel = [&](int32_t y) { return std::round(500.0 + 20000.0 * testing::gaussian(y, centre, w)); };
  PrepareOptions o;
  o.source = frameOf([&](int32_t, int32_t y) { return pixel(y); }, 400);
  o.pixelPitch = 6.5;
  o.magnification = 20.0;
  o.surface = 10.0;
  const PreparedLine line = prepareLine(o);
  const PositionFacts& p = line.record.positions;
  EXPECT_DOUBLE_EQ(p.pitch, pitch);
  EXPECT_DOUBLE_EQ(line.record.positions.dx, pitch);
  EXPECT_EQ(p.binFactor, 1);

  // The extent is the run of rows above 1 % of the peak (the background is
  // 500 exactly), the crop that run and its own length on each side.
  const double peak = pixel(200) - 500.0;
  int32_t first = 200, last = 200;
  while (pixel(first - 1) - 500.0 > 0.01 * peak) --first;
  while (pixel(last + 1) - 500.0 > 0.01 * peak) ++last;
  EXPECT_EQ(line.record.mode.extentFirst, first);
  EXPECT_EQ(line.record.mode.extentLast, last);
  const int32_t length = last - first + 1;
  EXPECT_EQ(p.margin, length);
  EXPECT_EQ(p.cropFirst, first - length);
  EXPECT_EQ(p.cropLast, last + length);
  ASSERT_EQ(line.samples.size(), static_cast<std::size_t>(3 * length));

  // Sample i lies at i dx in the program and at row cropFirst + i - 1.
  for (int32_t i = 1; i <= static_cast<int32_t>(line.samples.size()); ++i) {
    const int32_t row = p.cropFirst + i - 1;
    EXPECT_NEAR(measurementPosition(line, i), row * pitch, 1e-9);
    EXPECT_NEAR(i * line.record.positions.dx + p.reportedOffset, row * pitch - 10.0, 1e-9);
    EXPECT_EQ(line.samples[static_cast<std::size_t>(i - 1)], pixel(row) - 500.0);
  }
  EXPECT_EQ(*p.surface, 10.0);
}

// A guide under air: rows 0 to 29 are air (background only); the surface
// lies at row 30's centre, u = 30 pitch, and the mode peaks 8 rows below it.
TEST(Positions, OfAGuideUnderAirStartAtTheSurface) {
  constexpr double pitch = 0.25, surfaceRow = 30.0;
  const auto pixel = [&](int32_t y) {
    return y < surfaceRow ? 500.0 : std::round(500.0 + 20000.0 * testing::gaussian(y, surfaceRow + 8.0, 10.0));
  };
  PrepareOptions o;
  o.source = frameOf([&](int32_t, int32_t y) { return pixel(y); }, 200);
  o.pixelPitch = pitch;
  o.surface = surfaceRow * pitch;
  o.surfaceGuide = true;
  const PreparedLine line = prepareLine(o);
  const PositionFacts& p = line.record.positions;
  EXPECT_TRUE(p.surfaceGuide);
  // The first sample lies one spacing beyond the surface, at the program's
  // x = dx: row 31; the surface is the program's x = 0 exactly.
  EXPECT_EQ(p.cropFirst, 31);
  EXPECT_DOUBLE_EQ(p.reportedOffset, 0.0);
  EXPECT_EQ(line.samples.front(), pixel(31) - 500.0);
  for (int32_t i = 1; i <= static_cast<int32_t>(line.samples.size()); ++i) {
    EXPECT_NEAR(i * line.record.positions.dx + p.reportedOffset, (p.cropFirst + i - 1 - surfaceRow) * pitch, 1e-12);
  }
}

TEST(Positions, OfAGuideUnderAirNeedTheSurfaceBeforeThePeak) {
  PrepareOptions o;
  o.source = frameOf(stripeAt(50.0, 6.0));
  o.pixelPitch = 1.0;
  o.surfaceGuide = true;
  for (const double surface : {55.0, -3.0}) {
    o.surface = surface;
    try {
      prepareLine(o);
      ADD_FAILURE() << "a surface at " << surface << " was taken";
    } catch (const InputError& e) {
      const std::string expected = o.source.string() + ": the surface at " + (surface > 0 ? "55" : "-3") + " um lies " +
                                   (surface > 0 ? "at or beyond the mode's peak" : "before the line's first sample");
      EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace wgindex::prepare
