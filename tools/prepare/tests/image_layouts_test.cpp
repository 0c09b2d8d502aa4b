// Every way a TIFF or a PNG may store a frame that the readers take: strips of
// any rows under every lossless compression libtiff is built with, tiles,
// integers of 8 to 32 bits, floating point, pages, alpha; and the dark frame
// that must be stored as its image is.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"
#include "tools/prepare/image_reader.hpp"
#include "tools/prepare/prepare_line.hpp"
#include "tools/prepare/tests/test_images.hpp"

namespace wgindex::prepare {
namespace {

namespace fs = std::filesystem;
using testing::Picture;
using testing::TiffLayout;

// A stripe across ACROSS samples, ALONG lines long, on a dark level, dimming
// towards both ends of the line 33 (so that the brightest band of 51 lines
// begins inside a strip of every height tried), with a fixed pattern of
// small deviations that makes every pixel differ from its neighbours: a row
// or a column read from the wrong place shows.
constexpr int32_t ALONG = 64, ACROSS = 150;

double noisyStripe(int32_t along, int32_t across, double dark, double peak) {
  const double u = (along - 33.0) / 32.0;
  const double deviation = static_cast<double>((along * 7919 + across * 104729) % 61 - 30) / 30.0;
  return dark + peak * (1.0 - 0.1 * u * u) * testing::gaussian(across, 75.0, 10.0) + 0.01 * peak * deviation;
}

// Lines across the guide are columns (horizontal) or rows (vertical).
Picture stripePicture(bool vertical, int32_t bits) {
  const double top = bits == 8 ? 255.0 : 65535.0;
  const double dark = bits == 8 ? 12.0 : 1000.0, peak = bits == 8 ? 200.0 : 30000.0;
  if (vertical) {
    return testing::drawPicture(ACROSS, ALONG, top, [=](int32_t x, int32_t y) { return noisyStripe(y, x, dark, peak); });
  }
  return testing::drawPicture(ALONG, ACROSS, top, [=](int32_t x, int32_t y) { return noisyStripe(x, y, dark, peak); });
}

PrepareOptions imageOptions(const fs::path& source) {
  PrepareOptions options;
  options.source = source;
  options.pixelPitch = 0.5;
  return options;
}

struct Layout {
  const char* name;
  TiffLayout tiff;
};

void PrintTo(const Layout& c, std::ostream* out) { *out << c.name; }

TiffLayout strips(int32_t bits, uint16_t compression, uint32_t rowsPerStrip, uint16_t predictor = PREDICTOR_NONE) {
  TiffLayout layout;
  layout.bits = bits;
  layout.compression = compression;
  layout.rowsPerStrip = rowsPerStrip;
  layout.predictor = predictor;
  return layout;
}

TiffLayout tiles(int32_t bits, uint16_t compression, int32_t width, int32_t length) {
  TiffLayout layout = strips(bits, compression, 0);
  layout.tileWidth = width;
  layout.tileLength = length;
  return layout;
}

// The file's layout, in a fresh directory; false when this libtiff has not
// the codec.
bool writeLayout(const Layout& c, const Picture& picture, fs::path& file) {
  if (TIFFIsCODECConfigured(c.tiff.compression) == 0) return false;
  file = wgindex::testing::makeScratchDirectory() / "frame.tif";
  testing::writeTiff(file, picture, c.tiff);
  return true;
}

class TiffLayouts : public ::testing::TestWithParam<Layout> {};

TEST_P(TiffLayouts, GiveEverySampleAsWrittenInAnyOrderOfRows) {
  const Layout& c = GetParam();
  const Picture picture = stripePicture(false, c.tiff.bits);
  fs::path file;
  if (!writeLayout(c, picture, file)) GTEST_SKIP() << "this libtiff is built without the compression";
  const auto reader = openImage(file, SourceKind::Tiff, true, 0);
  ASSERT_EQ(reader->layout().width, ALONG);
  ASSERT_EQ(reader->layout().height, ACROSS);
  ASSERT_EQ(reader->layout().bitsPerSample, c.tiff.bits);
  // Forward, backward, and jumping by 37 rows (prime to the frame's 150 and
  // to every strip and tile height tried), so that strips are left and
  // taken up again in the middle.
  std::vector<int32_t> order;
  for (int32_t y = 0; y < ACROSS; ++y) order.push_back(y);
  for (int32_t y = ACROSS - 1; y >= 0; --y) order.push_back(y);
  for (int32_t k = 0; k < ACROSS; ++k) order.push_back(k * 37 % ACROSS);
  for (const int32_t y : order) {
    const std::span<const double> row = reader->row(y);
    for (int32_t x = 0; x < ALONG; ++x) ASSERT_EQ(row[static_cast<std::size_t>(x)], picture.samples[static_cast<std::size_t>(y * ALONG + x)]) << x << ", " << y;
  }
}

// Every layout gives the line the uncompressed file gives, also where the band
// of lines begins inside a compressed strip, after a first pass over the whole
// frame.
TEST_P(TiffLayouts, GiveTheLineOfUncompressedStripsWhetherTheLinesAreRowsOrColumns) {
  const Layout& c = GetParam();
  for (const bool vertical : {false, true}) {
    const Picture picture = stripePicture(vertical, c.tiff.bits);
    fs::path file;
    if (!writeLayout(c, picture, file)) GTEST_SKIP() << "this libtiff is built without the compression";
    const fs::path plain = file.parent_path() / "plain.tif";
    testing::writeTiff(plain, picture, strips(c.tiff.bits, COMPRESSION_NONE, 1));
    const PreparedLine expected = prepareLine(imageOptions(plain));
    const PreparedLine line = prepareLine(imageOptions(file));
    ASSERT_EQ(line.record.cut->lines, vertical ? CutLines::Rows : CutLines::Columns);
    EXPECT_EQ(line.record.cut->firstLine, expected.record.cut->firstLine);
    EXPECT_EQ(line.record.positions.offset, expected.record.positions.offset);
    EXPECT_EQ(line.samples, expected.samples) << (vertical ? "rows" : "columns");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, TiffLayouts,
    ::testing::Values(
        Layout{"UncompressedSevenRowsPerStrip", strips(16, COMPRESSION_NONE, 7)},
        Layout{"UncompressedOneStrip", strips(16, COMPRESSION_NONE, 0)},
        Layout{"LzwOneRowPerStrip", strips(16, COMPRESSION_LZW, 1)},
        Layout{"LzwThreeRowsPerStrip", strips(16, COMPRESSION_LZW, 3)},
        Layout{"LzwSixteenRowsPerStripDifferenced", strips(16, COMPRESSION_LZW, 16, PREDICTOR_HORIZONTAL)},
        Layout{"LzwOneStrip", strips(16, COMPRESSION_LZW, 0)},
        Layout{"DeflateOneRowPerStrip", strips(16, COMPRESSION_ADOBE_DEFLATE, 1)},
        Layout{"DeflateSevenRowsPerStrip", strips(16, COMPRESSION_ADOBE_DEFLATE, 7)},
        Layout{"DeflateOneStripDifferenced", strips(16, COMPRESSION_ADOBE_DEFLATE, 0, PREDICTOR_HORIZONTAL)},
        Layout{"PackBitsOneRowPerStrip", strips(16, COMPRESSION_PACKBITS, 1)},
        Layout{"PackBitsFiveRowsPerStrip", strips(16, COMPRESSION_PACKBITS, 5)},
        Layout{"PackBitsOneStrip", strips(16, COMPRESSION_PACKBITS, 0)},
        Layout{"ZstdEightRowsPerStrip", strips(16, COMPRESSION_ZSTD, 8)},
        Layout{"LzmaEightRowsPerStrip", strips(16, COMPRESSION_LZMA, 8)},
        Layout{"Lzw8BitFourRowsPerStrip", strips(8, COMPRESSION_LZW, 4)},
        Layout{"PackBits8BitOneStrip", strips(8, COMPRESSION_PACKBITS, 0)},
        // 150 rows are 9 tiles of 16 and part of a tenth.
        Layout{"UncompressedTiles", tiles(16, COMPRESSION_NONE, 16, 16)},
        Layout{"LzwTiles", tiles(16, COMPRESSION_LZW, 16, 16)},
        Layout{"DeflateTilesWiderThanTall", tiles(16, COMPRESSION_ADOBE_DEFLATE, 32, 16)},
        Layout{"PackBits8BitTiles", tiles(8, COMPRESSION_PACKBITS, 16, 32)}),
    [](const auto& info) { return std::string(info.param.name); });

// A noise-free horizontal stripe, uniform along the guide, for files whose
// samples are not 8 or 16 bits: each column is DARK + PEAK * exp(-((y - 60) /
// 10)^2), rounded, and the file stores it times a scale.
constexpr int32_t WIDTH = 40, HEIGHT = 120;
constexpr double DARK = 1000.0, PEAK = 30000.0;

double plainStripe(int32_t y) { return std::round(DARK + PEAK * testing::gaussian(y, 60.0, 10.0)); }

Picture plainPicture() {
  return testing::drawPicture(WIDTH, HEIGHT, 65535.0, [](int32_t, int32_t y) { return plainStripe(y); });
}

struct Wide {
  const char* name;
  TiffLayout tiff;
  std::optional<double> level;  // where saturation is checked
  RangeTopSource source;
};

void PrintTo(const Wide& c, std::ostream* out) { *out << c.name; }

TiffLayout wide(int32_t bits, bool floatingPoint, double scale) {
  TiffLayout layout = strips(bits, COMPRESSION_NONE, 8);
  layout.floatingPoint = floatingPoint;
  layout.scale = scale;
  return layout;
}

template <class Change>
TiffLayout with(TiffLayout layout, Change change) {
  change(layout);
  return layout;
}

class WideSamples : public ::testing::TestWithParam<Wide> {};

TEST_P(WideSamples, AreTakenAsStoredAndSaturateOnlyWhereALevelIsStated) {
  const Wide& c = GetParam();
  const fs::path file = wgindex::testing::makeScratchDirectory() / "frame.tif";
  testing::writeTiff(file, plainPicture(), c.tiff);
  const auto reader = openImage(file, SourceKind::Tiff, true, 0);
  EXPECT_EQ(reader->layout().format, c.tiff.floatingPoint ? SampleFormat::FloatingPoint : SampleFormat::UnsignedInteger);
  for (int32_t y = 0; y < HEIGHT; ++y) {
    // Every scale is a power of two or 65537, whose products with the
    // picture's 16-bit values the storage holds exactly.
    ASSERT_EQ(reader->row(y)[0], plainStripe(y) * c.tiff.scale) << y;
  }

  const PreparedLine line = prepareLine(imageOptions(file));
  EXPECT_EQ(line.record.sourceFacts.bitsPerSample, c.tiff.bits);
  EXPECT_EQ(line.record.sourceFacts.floatingPoint, c.tiff.floatingPoint);
  EXPECT_EQ(line.record.saturation.level, c.level);
  EXPECT_EQ(line.record.saturation.source, c.source);
  ASSERT_FALSE(line.samples.empty());
  for (int32_t i = 1; i <= static_cast<int32_t>(line.samples.size()); ++i) {
    const auto y = static_cast<int32_t>(std::lround(measurementPosition(line, i) / 0.5));
    const double truth = (plainStripe(y) - DARK) * c.tiff.scale;
    // Intensities are single precision: each pixel is rounded to 2^-24 of
    // its value, the dark level's too, so a sample lies within 2^-23 of the
    // largest stored value (DARK + PEAK) of the truth; 1e-6 leaves room.
    EXPECT_NEAR(line.samples[static_cast<std::size_t>(i - 1)], truth, 1e-6 * (DARK + PEAK) * c.tiff.scale) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, WideSamples,
    ::testing::Values(
        // 65535 * 65537 is 2^32 - 1, the storage's top.
        Wide{"Unsigned32", wide(32, false, 65537.0), 4294967295.0, RangeTopSource::StorageRange},
        Wide{"Unsigned32WithItsRangeStated",
             with(wide(32, false, 65537.0), [](TiffLayout& l) { l.sMaxSampleValue = 65537.0 * 40000.0; }),
             65537.0 * 40000.0, RangeTopSource::SMaxSampleValueTag},
        Wide{"Float32", wide(32, true, 0.25), std::nullopt, RangeTopSource::None},
        Wide{"Float32WithItsRangeStated", with(wide(32, true, 0.25), [](TiffLayout& l) { l.sMaxSampleValue = 16383.75; }),
             16383.75, RangeTopSource::SMaxSampleValueTag},
        Wide{"Float32DeflateTilesWithTheFloatingPointPredictor",
             with(wide(32, true, 1.0),
                  [](TiffLayout& l) {
                    l.compression = COMPRESSION_ADOBE_DEFLATE;
                    l.predictor = PREDICTOR_FLOATINGPOINT;
                    l.tileWidth = l.tileLength = 16;
                  }),
             std::nullopt, RangeTopSource::None},
        Wide{"Float64LzwFiveRowsPerStrip",
             with(wide(64, true, 1.0 / 1024.0),
                  [](TiffLayout& l) {
                    l.compression = COMPRESSION_LZW;
                    l.rowsPerStrip = 5;
                  }),
             std::nullopt, RangeTopSource::None}),
    [](const auto& info) { return std::string(info.param.name); });

std::string refusal(const PrepareOptions& options) {
  try {
    prepareLine(options);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "accepted";
}

TEST(WideSamples, SaturateAtTheStatedLevelOrTheTopOfTheirStorage) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  // The stripe's peak, 31000, reaches the stated 30000 * 0.25 in floating point.
  const fs::path stated = dir / "stated.tif";
  testing::writeTiff(stated, plainPicture(), with(wide(32, true, 0.25), [](TiffLayout& l) { l.sMaxSampleValue = 7500.0; }));
  EXPECT_NE(refusal(imageOptions(stated)).find("(at or above 7500, from the file's SMaxSampleValue tag)"), std::string::npos)
      << refusal(imageOptions(stated));

  const fs::path unstated = dir / "unstated.tif";
  testing::writeTiff(unstated, plainPicture(), wide(32, true, 0.25));
  PrepareOptions level = imageOptions(unstated);
  level.saturationLevel = 7500.0;
  EXPECT_NE(refusal(level).find("(at or above 7500, from the level given)"), std::string::npos) << refusal(level);
  PrepareOptions bits = imageOptions(unstated);
  bits.cameraBits = 12;
  EXPECT_EQ(refusal(bits), "the camera's bits say nothing of where floating-point samples saturate; give the "
                           "saturation level instead");

  // 65535 * 65537 in 32 bits is the top of their range.
  const fs::path full = dir / "full.tif";
  Picture held = plainPicture();
  for (int32_t x = 0; x < WIDTH; ++x) held.at(x, 60) = 65535;
  testing::writeTiff(full, held, wide(32, false, 65537.0));
  EXPECT_NE(refusal(imageOptions(full)).find("40 saturated pixels in the cut band (at or above 4.29497e+09, from the "
                                             "file's 32-bit range)"),
            std::string::npos)
      << refusal(imageOptions(full));
}

TEST(FloatingPointFrames, WithASampleThatIsNoNumberAreRefusedNamingThePixel) {
  const fs::path file = wgindex::testing::makeScratchDirectory() / "frame.tif";
  // One uncompressed strip, which libtiff writes right after the 8-byte header.
  testing::writeTiff(file, plainPicture(), with(wide(32, true, 1.0), [](TiffLayout& l) { l.rowsPerStrip = 0; }));
  const std::string good = wgindex::testing::readFile(file);
  const struct {
    float value;
    const char* words;
  } cases[] = {{std::numeric_limits<float>::quiet_NaN(), "NaN"}, {-std::numeric_limits<float>::infinity(), "an infinity"}};
  for (const auto& c : cases) {
    std::string bytes = good;
    std::memcpy(&bytes[8 + 4 * (static_cast<std::size_t>(WIDTH) * 70 + 13)], &c.value, 4);
    wgindex::testing::writeFile(file, bytes);
    EXPECT_EQ(refusal(imageOptions(file)), file.string() + ": row 70, column 13 holds " + c.words +
                                               "; every sample of a frame must be a finite number");
  }
}

// Page 0 has the stripe on row 50, page 1 on row 70.
Picture pagePicture(int32_t page) {
  return testing::drawPicture(WIDTH, HEIGHT, 65535.0, [=](int32_t, int32_t y) {
    return std::round(DARK + PEAK * testing::gaussian(y, 50.0 + 20.0 * page, 10.0));
  });
}

TEST(MultiPageTiffs, AreReadFromTheFirstPageOrTheOneAskedForAndSaySo) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  const fs::path file = dir / "pages.tif";
  testing::writeTiffPages(file, {pagePicture(0), pagePicture(1)}, strips(16, COMPRESSION_LZW, 16));

  const PreparedLine first = prepareLine(imageOptions(file));
  EXPECT_EQ(first.record.sourceFacts.page, 0);
  EXPECT_EQ(first.record.sourceFacts.pages, 2);
  EXPECT_FALSE(first.record.sourceFacts.pageFromOption);
  EXPECT_EQ(first.record.mode.peakSample, 50);

  PrepareOptions second = imageOptions(file);
  second.page = 1;
  const PreparedLine line = prepareLine(second);
  EXPECT_EQ(line.record.sourceFacts.page, 1);
  EXPECT_TRUE(line.record.sourceFacts.pageFromOption);
  EXPECT_EQ(line.record.mode.peakSample, 70);

  second.page = 2;
  EXPECT_EQ(refusal(second), file.string() + " holds 2 pages, 0 to 1; there is no page 2 (--page counts from 0)");
  const fs::path png = dir / "frame.png";
  testing::writePng(png, pagePicture(0), testing::PngLayout{});
  PrepareOptions pngPage = imageOptions(png);
  pngPage.page = 1;
  EXPECT_EQ(refusal(pngPage), png.string() + " holds one page, page 0; there is no page 1 (--page counts from 0)");
  pngPage.page = 0;
  EXPECT_EQ(prepareLine(pngPage).record.sourceFacts.pages, 1);
}

// Gray (or, for luminance, equal red, green and blue) the stripe; alpha a
// pattern of its own, which must not reach the line.
Picture withAlpha(int32_t colours) {
  const Picture gray = plainPicture();
  Picture p{WIDTH, HEIGHT, colours + 1, {}};
  for (std::size_t i = 0; i < gray.samples.size(); ++i) {
    for (int32_t c = 0; c < colours; ++c) p.samples.push_back(gray.samples[i]);
    p.samples.push_back(static_cast<uint16_t>(i * 977 % 65536));
  }
  return p;
}

TEST(AlphaChannels, AreLeftOutAndSaidToBe) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  const struct {
    const char* name;
    int32_t colours;
    bool png;
  } cases[] = {{"gray-alpha.png", 1, true}, {"gray-alpha.tif", 1, false}, {"rgba.png", 3, true}};
  for (const auto& c : cases) {
    const fs::path file = dir / c.name;
    if (c.png) {
      testing::writePng(file, withAlpha(c.colours), testing::PngLayout{});
    } else {
      testing::writeTiff(file, withAlpha(c.colours), TiffLayout{});
    }
    PrepareOptions options = imageOptions(file);
    if (c.colours == 3) options.luminance = Luminance::Rec709;
    const PreparedLine line = prepareLine(options);
    EXPECT_TRUE(line.record.sourceFacts.alphaIgnored) << c.name;
    for (int32_t i = 1; i <= static_cast<int32_t>(line.samples.size()); ++i) {
      const auto y = static_cast<int32_t>(std::lround(measurementPosition(line, i) / 0.5));
      // Rec. 709's weights add up to 1 but to rounding: a sum near 3e4 in
      // single precision lies within 0.01 of the gray value.
      EXPECT_NEAR(line.samples[static_cast<std::size_t>(i - 1)], plainStripe(y) - DARK, 0.01) << c.name << " sample " << i;
    }
  }
}

// A dark frame that differs from the image in how its samples are stored
// cannot be its dark level; each difference is named.
TEST(DarkFrames, StoredOtherwiseThanTheImageAreRefusedSayingHow) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  const fs::path image = dir / "frame.tif";
  testing::writeTiff(image, plainPicture(), TiffLayout{});
  const Picture dark = testing::drawPicture(WIDTH, HEIGHT, 255.0, [](int32_t, int32_t) { return 100.0; });
  const std::string advice = "; give a dark frame taken and saved as the image was";
  const struct {
    const char* name;
    std::function<void(const fs::path&)> write;
    std::string message;
  } cases[] = {
      {"dark8.png", [&](const fs::path& f) { testing::writePng(f, dark, testing::PngLayout{8, {}, false}); },
       "is 8-bit grayscale, the image 16-bit grayscale" + advice},
      {"float.tif", [&](const fs::path& f) { testing::writeTiff(f, dark, wide(32, true, 1.0)); },
       "is 32-bit floating-point grayscale, the image 16-bit grayscale" + advice},
      {"alpha.png", [&](const fs::path& f) { testing::writePng(f, withAlpha(1), testing::PngLayout{}); },
       "is 16-bit grayscale with alpha, the image 16-bit grayscale" + advice},
      {"pages.tif", [&](const fs::path& f) { testing::writeTiffPages(f, {dark, dark}, TiffLayout{}); },
       "holds 2 pages, the image one page" + advice},
  };
  for (const auto& c : cases) {
    PrepareOptions options = imageOptions(image);
    options.background = Background::DarkFrame;
    options.darkFrame = dir / c.name;
    c.write(options.darkFrame);
    EXPECT_EQ(refusal(options), options.darkFrame.string() + ": the dark frame " + c.message);
  }
}

TEST(DarkFrames, OfAMultiPageImageAreTakenFromTheSamePage) {
  // Page k of the image is a dark level of 100 + 400 k and the stripe; page
  // k of the dark frame the dark level alone.
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  const auto level = [](int32_t page, bool stripe) {
    return testing::drawPicture(WIDTH, HEIGHT, 65535.0, [=](int32_t, int32_t y) {
      return 100.0 + 400.0 * page + (stripe ? plainStripe(y) - DARK : 0.0);
    });
  };
  PrepareOptions options = imageOptions(dir / "frames.tif");
  testing::writeTiffPages(options.source, {level(0, true), level(1, true)}, TiffLayout{});
  options.background = Background::DarkFrame;
  options.darkFrame = dir / "darks.tif";
  testing::writeTiffPages(options.darkFrame, {level(0, false), level(1, false)}, TiffLayout{});
  options.page = 1;
  const PreparedLine line = prepareLine(options);
  ASSERT_FALSE(line.samples.empty());
  for (int32_t i = 1; i <= static_cast<int32_t>(line.samples.size()); ++i) {
    const auto y = static_cast<int32_t>(std::lround(measurementPosition(line, i) / 0.5));
    EXPECT_EQ(line.samples[static_cast<std::size_t>(i - 1)], plainStripe(y) - DARK) << i;
  }
}

TEST(Tables, HaveNoPages) {
  const fs::path file = wgindex::testing::makeScratchDirectory() / "scan.csv";
  wgindex::testing::writeFile(file, "x,i\n0,1\n1,2\n");
  PrepareOptions options;
  options.source = file;
  options.page = 0;
  EXPECT_EQ(refusal(options), "a table has no pages: --page belongs to a multi-page TIFF");
}

}  // namespace
}  // namespace wgindex::prepare
