// Saturated pixels in the cut band, and where the top of the range comes from.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/support/run_program.hpp"
#include "tools/prepare/prepare_line.hpp"
#include "tools/prepare/tests/test_images.hpp"

namespace wgindex::prepare {
namespace {

namespace fs = std::filesystem;
using testing::Picture;

// A horizontal stripe of peak `background + amplitude`, held at `top`; the
// band is fixed to columns 25 to 35.
constexpr int32_t WIDTH = 60, HEIGHT = 100;
// Eleven columns from 25 have 30 as their middle, with five on either side: 25 to 35.
constexpr int32_t BAND_FIRST = 25, BAND_LINES = 11;
constexpr double BACKGROUND = 100.0, CENTRE = 50.0, W = 10.0;

// Rounded before it is held at `top`, as drawPicture does, so the values computed here equal the
// stored samples. With amplitude 300 and top 255, the centre row would be 400 and becomes 255.
double pixel(int32_t y, double amplitude, double top) {
  return std::min(top, std::round(BACKGROUND + amplitude * testing::gaussian(y, CENTRE, W)));
}

// The rows where the stripe reaches `level`, by construction.
std::vector<int32_t> rowsAtOrAbove(double amplitude, double top, double level) {
  std::vector<int32_t> rows;
  for (int32_t y = 0; y < HEIGHT; ++y) {
    if (pixel(y, amplitude, top) >= level) rows.push_back(y);
  }
  return rows;
}

// One stripe and the range top the program should find for it. `level`, `source` and `sourceWords`
// are expectations only: the program learns of them through the file written and through
// `options`.
struct Case {
  const char* name;
  bool png;
  int32_t bits;
  std::optional<int32_t> stated;  // MaxSampleValue (TIFF) or sBIT (PNG, as bits)
  double amplitude;
  double top;  // what the writer holds the stripe at
  std::function<void(PrepareOptions&)> options;
  double level;
  RangeTopSource source;
  std::string sourceWords;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

fs::path writeCase(const Case& c) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  const Picture picture =
      testing::drawPicture(WIDTH, HEIGHT, c.top, [&](int32_t, int32_t y) { return pixel(y, c.amplitude, c.top); });
  if (c.png) {
    testing::PngLayout layout;
    layout.bits = c.bits;
    // A PNG states a number of bits, 12 for a top of 4095, where the TIFF tag below states the top
    // itself.
    layout.significantBits = c.stated;
    testing::writePng(dir / "frame.png", picture, layout);
    return dir / "frame.png";
  }
  testing::TiffLayout layout;
  layout.bits = c.bits;
  if (c.stated) layout.maxSampleValue = static_cast<uint16_t>(*c.stated);
  testing::writeTiff(dir / "frame.tif", picture, layout);
  return dir / "frame.tif";
}

// Fixes the cut and the band so that the saturated columns are known beforehand instead of being
// left to the program's choice.
PrepareOptions bandOptions(const fs::path& file) {
  PrepareOptions o;
  o.source = file;
  o.pixelPitch = 1.0;
  o.cut = CutLines::Columns;
  // Integer division: 25 + 11 / 2 is 30, the band's middle column.
  o.line = BAND_FIRST + BAND_LINES / 2;
  o.bandLines = BAND_LINES;
  return o;
}

class Saturation : public ::testing::TestWithParam<Case> {};

TEST_P(Saturation, AtTheTopOfTheRangeIsRefusedWithCountAndPlacesUnlessAllowed) {
  const Case& c = GetParam();
  const fs::path file = writeCase(c);
  PrepareOptions o = bandOptions(file);
  c.options(o);
  const std::vector<int32_t> rows = rowsAtOrAbove(c.amplitude, c.top, c.level);
  // Also guards rows[0] below, which an empty list would not have.
  ASSERT_FALSE(rows.empty()) << "the case saturates nothing";
  // The stripe's value depends on the row alone, so a saturated row is saturated in all 11
  // columns. EightBitAt255 reaches 255 in rows 42 to 58: 17 rows, 187 pixels.
  const int64_t count = static_cast<int64_t>(rows.size()) * BAND_LINES;
  // Read row by row: the first five are the band's first five columns of the
  // first saturated row.
  std::string places;
  for (int32_t x = BAND_FIRST; x < BAND_FIRST + 5; ++x) {
    places += (places.empty() ? "" : ", ") + std::string("column ") + std::to_string(x) + " row " + std::to_string(rows[0]);
  }
  // A stream prints 65535.0 as "65535", while std::to_string would add six decimals and miss the
  // message's wording.
  std::ostringstream level;
  level << c.level;
  try {
    prepareLine(o);
    FAIL() << "a saturated band was taken";
  } catch (const InputError& e) {
    // The saturated rows are the stripe's peak: all of them touch the mode.
    const std::string message = e.what();
    // rfind with position 0 can match only at the start, so a result of 0 means the message begins
    // with this text. It stops before the crop's rows, which the test does not predict.
    EXPECT_EQ(message.rfind(file.string() + ": " + std::to_string(count) +
                                " saturated pixels in the cut band (at or above " + level.str() + ", from " +
                                c.sourceWords + ") touch the mode's crop (row ",
                            0),
              0u)
        << message;
    const std::string end = "), first at " + places +
                            "; saturation flattens the mode's peak: lower the exposure, or go on with them by "
                            "--allow-saturated";
    EXPECT_NE(message.find(end), std::string::npos) << message;
    // Nothing may follow the expected ending: what remains from where it was found must be exactly
    // as long as it is.
    EXPECT_EQ(message.size() - message.find(end), end.size()) << message;
  }
  // The same options again, now letting the saturated pixels through, so that the record can be
  // held against the same count and level.
  o.allowSaturated = true;
  const SaturationFacts s = prepareLine(o).record.saturation;
  EXPECT_EQ(s.count, count);
  EXPECT_EQ(*s.level, c.level);
  EXPECT_EQ(s.source, c.source);
  EXPECT_TRUE(s.allowed);
  EXPECT_EQ(s.inMode, count);
  EXPECT_EQ(s.outsideMode, 0);
  // The list of places stops at five, however many pixels are saturated.
  ASSERT_EQ(s.first.size(), 5u);
  EXPECT_EQ(s.first[0].column, BAND_FIRST);
  EXPECT_EQ(s.first[0].row, rows[0]);
}

void noOptions(PrepareOptions&) {}

// Most amplitudes carry the stripe past its top, so that it is cut flat there. AtAGivenLevel
// differs: its peak of 40100 stays below 65535 and only crosses the 30000 asked for.
INSTANTIATE_TEST_SUITE_P(
    Sources, Saturation,
    ::testing::Values(
        Case{"EightBitAt255", false, 8, std::nullopt, 300.0, 255.0, noOptions, 255.0, RangeTopSource::StorageRange,
             "the file's 8-bit range"},
        Case{"SixteenBitAt65535", true, 16, std::nullopt, 80000.0, 65535.0, noOptions, 65535.0,
             RangeTopSource::StorageRange, "the file's 16-bit range"},
        Case{"TwelveBitsByMaxSampleValue", false, 16, 4095, 5000.0, 4095.0, noOptions, 4095.0,
             RangeTopSource::MaxSampleValueTag, "the file's MaxSampleValue tag"},
        Case{"TwelveBitsBySignificantBits", true, 16, 12, 5000.0, 4095.0, noOptions, 4095.0,
             RangeTopSource::SignificantBitsChunk, "the file's sBIT chunk"},
        Case{"TwelveBitsByTheCamerasBits", false, 16, std::nullopt, 5000.0, 4095.0,
             [](PrepareOptions& o) { o.cameraBits = 12; }, 4095.0, RangeTopSource::CameraBitsOption,
             "the camera's bits given"},
        Case{"AtAGivenLevel", false, 16, std::nullopt, 40000.0, 65535.0,
             [](PrepareOptions& o) { o.saturationLevel = 30000.0; }, 30000.0, RangeTopSource::LevelOption,
             "the level given"}),
    [](const auto& info) { return std::string(info.param.name); });

// The stripe is still cut flat at 4095, yet the count is 0 because the level falls back to 65535.
// The case's level and source are placeholders that neither writeCase nor bandOptions reads.
TEST(RangeTop, OfTwelveBitDataInASixteenBitFileWithoutTagsIsTheStorageRange) {
  // Without a tag or the camera's bits, nothing says 4095 is the camera's top.
  const Case c{"", false, 16, std::nullopt, 5000.0, 4095.0, noOptions, 0.0, RangeTopSource::None, ""};
  const SaturationFacts s = prepareLine(bandOptions(writeCase(c))).record.saturation;
  EXPECT_EQ(s.count, 0);
  EXPECT_EQ(*s.level, 65535.0);
  EXPECT_EQ(s.source, RangeTopSource::StorageRange);
}

TEST(RangeTop, FromTheCamerasBitsAgainstTheFilesOwnIsRefused) {
  const Case c{"", false, 16, 4095, 3000.0, 4095.0, noOptions, 0.0, RangeTopSource::None, ""};
  PrepareOptions o = bandOptions(writeCase(c));
  // Fourteen bits reach 2^14 - 1 = 16383, against the 4095 of the file's tag.
  o.cameraBits = 14;
  try {
    prepareLine(o);
    FAIL() << "contradicting ranges were taken";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), o.source.string() +
                                         ": the file says its samples reach 4095, the camera's 14 bits give 16383; "
                                         "give the saturation level instead");
  }
  // A given level settles the contradiction although the 14 bits are still set. The stripe peaks
  // at 3100, below 4000, so no saturation stands in the way of the record.
  o.saturationLevel = 4000.0;
  EXPECT_EQ(prepareLine(o).record.saturation.source, RangeTopSource::LevelOption);
  // The level is still set here, so it does not excuse a bit count that is out of range.
  o.cameraBits = 17;
  EXPECT_THROW(prepareLine(o), UsageError);
}

}  // namespace
}  // namespace wgindex::prepare
