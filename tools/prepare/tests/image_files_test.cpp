// Image files from other writers, read into the same line; colour; files that
// are truncated, corrupt, of absurd size, that claim more than they hold, or of
// another format.

#include <gtest/gtest.h>
#include <tiffio.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "tests/support/run_program.hpp"
#include "tools/prepare/prepare_line.hpp"
#include "tools/prepare/tests/test_images.hpp"

namespace wgindex::prepare {
namespace {

namespace fs = std::filesystem;
using testing::Picture;

// A noise-free horizontal stripe, uniform along the guide: every column is
// background + amplitude * exp(-((y - 60) / 10)^2), rounded.
constexpr int32_t WIDTH = 40, HEIGHT = 120;
// Both are in pixel rows. In a frame of 120 rows the 16-bit stripe adds less than half a count
// from about 34 rows off its centre (50000 * exp(-3.4^2) is about 0.48), which leaves rows 0 to 26
// and 94 to 119 at the plain background after rounding.
constexpr double CENTRE = 60.0, W = 10.0;

// Counts in the units of the file. The top is the full scale handed to drawPicture, and the bit
// depth expected of the source is read from it too: 255 means 8 bits, anything else 16.
struct Levels {
  double background, amplitude, top;
};
// The peaks, 210 of 255 here and 51000 of 65535 below, stay under full scale, so the top of the
// stripe is not clipped.
constexpr Levels EIGHT_BIT{10.0, 200.0, 255.0};
constexpr Levels SIXTEEN_BIT{1000.0, 50000.0, 65535.0};

// The one definition of the truth: the pictures are drawn from it and the samples are compared
// with it. It rounds to whole counts itself, so the comparison can ask for equality.
double stripe(const Levels& levels, int32_t y) {
  return std::round(levels.background + levels.amplitude * testing::gaussian(y, CENTRE, W));
}

Picture stripePicture(const Levels& levels) {
  return testing::drawPicture(WIDTH, HEIGHT, levels.top, [&](int32_t, int32_t y) { return stripe(levels, y); });
}

PrepareOptions imageOptions(const fs::path& source) {
  PrepareOptions options;
  options.source = source;
  // Half a unit per pixel is a power of two, so a position divided by 0.5 gives the row without
  // rounding error. expectStripe relies on that when it demands a whole number.
  options.pixelPitch = 0.5;
  return options;
}

// Every delivered sample against the stripe at its own pixel, found back from
// its position: the background lies where the stripe is below half a count,
// so the tails' median is the background exactly.
void expectStripe(const PreparedLine& line, const Levels& levels) {
  // An empty line would pass the loop below without a single comparison.
  ASSERT_FALSE(line.samples.empty());
  for (int32_t i = 1; i <= static_cast<int32_t>(line.samples.size()); ++i) {
    // Samples are numbered from 1 for measurementPosition but stored from 0, hence the i - 1
    // further down.
    const double y = measurementPosition(line, i) / 0.5;
    ASSERT_EQ(y, std::round(y)) << "sample " << i;
    // No tolerance is needed: the columns are all alike, so averaging them changes nothing, and
    // both the row's value and the background are whole counts.
    EXPECT_EQ(line.samples[static_cast<std::size_t>(i - 1)], stripe(levels, static_cast<int32_t>(y)) - levels.background)
        << "sample " << i;
  }
}

// Keeps two outcomes apart. A missing convert returns false with the reason, for the caller to
// skip its test; a convert that is there but fails throws, so that the test fails instead of being
// passed over.
bool convertOrSkip(const std::vector<std::string>& arguments, std::string& why) {
  if (!testing::findConvert()) {
    why = "ImageMagick's convert is not installed: the files of another program are not tried";
    return false;
  }
  if (!testing::runConvert(arguments, why)) throw std::runtime_error("convert failed: " + why);
  return true;
}

// One way of writing the stripe to a file. The name becomes the test's suffix, so it must be
// unique in the table and hold only letters, digits and underscores.
struct Written {
  const char* name;
  Levels levels;
  // Writes the picture to the file; false (with the reason) when it cannot here.
  std::function<bool(const Picture&, const fs::path& dir, fs::path& file, std::string& why)> write;
  // What the record should say in wholeImageRead. It is true for the two interlaced PNGs of the
  // table: interlacing spreads the pixels over several passes, so the full set of rows is complete
  // only after the last pass.
  bool wholeImage = false;
};

// Returns a writer that saves the picture as a PGM and has convert turn it into the named file;
// the extension of that name picks the format. maxValue sets the depth of the PGM: 255 for 8 bits,
// 65535 for 16.
std::function<bool(const Picture&, const fs::path&, fs::path&, std::string&)> byConvert(
    int32_t maxValue, const char* name, std::vector<std::string> options) {
  // Captured by value, because the writer runs long after the call that made it has returned.
  return [=](const Picture& picture, const fs::path& dir, fs::path& file, std::string& why) {
    const fs::path pgm = dir / "source.pgm";
    testing::writeNetpbm(pgm, picture, maxValue);
    file = dir / name;
    std::vector<std::string> arguments{pgm.string()};
    // The options stand between the source and the target, so that convert applies them to the
    // image it has read before it writes.
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(file.string());
    return convertOrSkip(arguments, why);
  };
}

// adjust is a plain function pointer, so only lambdas without captures fit. It runs once, while
// the table is built, and the writer carries the finished layout.
std::function<bool(const Picture&, const fs::path&, fs::path&, std::string&)> byLibtiff(
    int32_t bits, void (*adjust)(testing::TiffLayout&) = [](testing::TiffLayout&) {}) {
  testing::TiffLayout layout;
  layout.bits = bits;
  adjust(layout);
  return [=](const Picture& picture, const fs::path& dir, fs::path& file, std::string&) {
    file = dir / "frame.tif";
    testing::writeTiff(file, picture, layout);
    return true;
  };
}

// Like byLibtiff it needs no outside program, so its writer returns true and these cases are not
// skipped.
std::function<bool(const Picture&, const fs::path&, fs::path&, std::string&)> byLibpng(int32_t bits, bool interlaced) {
  testing::PngLayout layout;
  layout.bits = bits;
  layout.interlaced = interlaced;
  return [=](const Picture& picture, const fs::path& dir, fs::path& file, std::string&) {
    file = dir / "frame.png";
    testing::writePng(file, picture, layout);
    return true;
  };
}

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the parameter as raw bytes.
void PrintTo(const Written& c, std::ostream* out) { *out << c.name; }

class OtherWriters : public ::testing::TestWithParam<Written> {};

// Whatever the program, compression, tiling or polarity of the file, the same samples must come
// out. The cut must lie along columns because the stripe is narrow in rows and runs the full width
// of the frame.
TEST_P(OtherWriters, GiveTheStripeAsDrawn) {
  const Written& c = GetParam();
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  fs::path file;
  std::string why;
  // GTEST_SKIP returns from the test body, so nothing below runs without a file.
  if (!c.write(stripePicture(c.levels), dir, file, why)) GTEST_SKIP() << why;
  const PreparedLine line = prepareLine(imageOptions(file));
  EXPECT_EQ(line.record.cut->lines, CutLines::Columns);
  EXPECT_EQ(line.record.sourceFacts.bitsPerSample, c.levels.top == 255.0 ? 8 : 16);
  EXPECT_EQ(line.record.sourceFacts.wholeImageRead, c.wholeImage);
  // Exact, since the median is taken over tail rows that round to the background itself.
  EXPECT_EQ(line.record.background.value, c.levels.background);
  expectStripe(line, c.levels);
}

// The writers are made here, but each file is written only when its test runs, in a scratch
// directory of that test.
INSTANTIATE_TEST_SUITE_P(
    Files, OtherWriters,
    ::testing::Values(
        Written{"ImageMagickTiff8", EIGHT_BIT, byConvert(255, "frame.tif", {"-depth", "8"})},
        Written{"ImageMagickTiff16", SIXTEEN_BIT, byConvert(65535, "frame.tif", {})},
        Written{"ImageMagickTiff16Deflate", SIXTEEN_BIT, byConvert(65535, "frame.tif", {"-compress", "zip"})},
        Written{"ImageMagickTiff16Tiled", SIXTEEN_BIT,
                byConvert(65535, "frame.tif", {"-define", "tiff:tile-geometry=16x16"})},
        Written{"ImageMagickPng8", EIGHT_BIT, byConvert(255, "frame.png", {"-depth", "8"})},
        Written{"ImageMagickPng16", SIXTEEN_BIT, byConvert(65535, "frame.png", {})},
        Written{"ImageMagickPng16Interlaced", SIXTEEN_BIT, byConvert(65535, "frame.png", {"-interlace", "PNG"}), true},
        Written{"LibtiffStrips8", EIGHT_BIT, byLibtiff(8)},
        Written{"LibtiffTiles16", SIXTEEN_BIT, byLibtiff(16, [](testing::TiffLayout& l) { l.tileWidth = l.tileLength = 16; })},
        Written{"LibtiffMinIsWhite16", SIXTEEN_BIT, byLibtiff(16, [](testing::TiffLayout& l) { l.minIsWhite = true; })},
        Written{"LibpngRows16", SIXTEEN_BIT, byLibpng(16, false)},
        Written{"LibpngInterlaced8", EIGHT_BIT, byLibpng(8, true), true}),
    [](const auto& info) { return std::string(info.param.name); });

// An RGB picture: red the stripe, green half of it, blue a constant.
Picture colourPicture() {
  // Three values per pixel. Red and green share a background of 100 and follow the stripe; blue
  // stays at 3000, so it shifts the luminance background but cancels once that is subtracted.
  Picture p{WIDTH, HEIGHT, 3, std::vector<uint16_t>(static_cast<std::size_t>(WIDTH) * HEIGHT * 3)};
  for (int32_t y = 0; y < HEIGHT; ++y) {
    const double g = testing::gaussian(y, CENTRE, W);
    for (int32_t x = 0; x < WIDTH; ++x) {
      p.at(x, y, 0) = static_cast<uint16_t>(std::round(100.0 + 40000.0 * g));
      p.at(x, y, 1) = static_cast<uint16_t>(std::round(100.0 + 20000.0 * g));
      p.at(x, y, 2) = 3000;
    }
  }
  return p;
}

// The name serves twice: as the file name, whose extension picks the format, and, without its
// first seven characters "colour.", as the test's suffix, where a dot is not allowed.
struct ColourFile {
  const char* name;
  std::vector<std::string> convertOptions;
};

void PrintTo(const ColourFile& c, std::ostream* out) { *out << c.name; }

class ColourFiles : public ::testing::TestWithParam<ColourFile> {};

// The same file is tried three times: first without a luminance, which must be refused, then with
// each set of weights, which must be accepted and recorded.
TEST_P(ColourFiles, AreRefusedUnlessTheirLuminanceIsAsked) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  const Picture picture = colourPicture();
  const fs::path ppm = dir / "source.ppm";
  testing::writeNetpbm(ppm, picture, 65535);
  const fs::path file = dir / GetParam().name;
  // The case's options pin the file to plain RGB, which is the colour kind that the refusal below
  // must name.
  std::vector<std::string> arguments{ppm.string()};
  arguments.insert(arguments.end(), GetParam().convertOptions.begin(), GetParam().convertOptions.end());
  arguments.push_back(file.string());
  std::string why;
  if (!convertOrSkip(arguments, why)) GTEST_SKIP() << why;

  PrepareOptions options = imageOptions(file);
  try {
    prepareLine(options);
    FAIL() << "an RGB image was taken as grayscale";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), file.string() + ": the image is not plain grayscale but RGB; give a grayscale "
                                                      "image, or ask for its luminance (Rec. 709 or Rec. 601 weights)");
  }
  for (const Luminance luminance : {Luminance::Rec709, Luminance::Rec601}) {
    options.luminance = luminance;
    const PreparedLine line = prepareLine(options);
    // Weights of red and green only; blue's would multiply a difference of zero. At the stripe's
    // centre Rec. 709 gives 0.2126 * 40000 + 0.7152 * 20000 = 22808, and Rec. 601 gives 0.299 *
    // 40000 + 0.587 * 20000 = 23700.
    const double wr = luminance == Luminance::Rec709 ? 0.2126 : 0.299;
    const double wg = luminance == Luminance::Rec709 ? 0.7152 : 0.587;
    ASSERT_EQ(line.record.sourceFacts.luminance, luminance);
    for (int32_t i = 1; i <= static_cast<int32_t>(line.samples.size()); ++i) {
      const auto y = static_cast<int32_t>(std::lround(measurementPosition(line, i) / 0.5));
      const double g = testing::gaussian(y, CENTRE, W);
      // Above the background (the tails' red 100, green 100, blue 3000).
      const double truth = wr * (std::round(100.0 + 40000.0 * g) - 100.0) + wg * (std::round(100.0 + 20000.0 * g) - 100.0);
      // Single-precision weighted sums of values near 4e4 round within 0.01.
      EXPECT_NEAR(line.samples[static_cast<std::size_t>(i - 1)], truth, 0.01) << "sample " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ColourFiles,
                         ::testing::Values(ColourFile{"colour.tif", {"-type", "TrueColor"}},
                                           ColourFile{"colour.png", {"-define", "png:color-type=2"}}),
                         [](const auto& info) { return std::string(info.param.name).substr(7); });

TEST(PaletteFiles, AreRefusedUnlessTheirLuminanceIsAsked) {
  // A palette of 8-bit colours (red the stripe, green half of it, blue 30);
  // a TIFF's colour map holds them as 16-bit levels, 257 times as large.
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  Picture picture{WIDTH, HEIGHT, 3, std::vector<uint16_t>(static_cast<std::size_t>(WIDTH) * HEIGHT * 3)};
  // Rounded here, because green is half of the rounded red. The expected values below repeat the
  // same two steps, so they match the palette's entries to the count.
  const auto red = [](int32_t y) { return std::round(20.0 + 200.0 * testing::gaussian(y, CENTRE, W)); };
  for (int32_t y = 0; y < HEIGHT; ++y) {
    for (int32_t x = 0; x < WIDTH; ++x) {
      picture.at(x, y, 0) = static_cast<uint16_t>(red(y));
      picture.at(x, y, 1) = static_cast<uint16_t>(std::round(red(y) / 2.0));
      picture.at(x, y, 2) = 30;
    }
  }
  testing::writeNetpbm(dir / "source.ppm", picture, 255);
  // The scale carries the 8-bit truth over to the file's levels. At the centre red is 200 and
  // green 100 above the background: 0.299 * 200 + 0.587 * 100 = 118.5 in the PNG, and 257 times
  // that, 30454.5, in the TIFF.
  for (const auto& [name, scale] : {std::pair{"palette.png", 1.0}, std::pair{"palette.tif", 257.0}}) {
    const fs::path file = dir / name;
    std::string why;
    // +dither: ImageMagick's palette keeps the colours as they are.
    if (!convertOrSkip({(dir / "source.ppm").string(), "+dither", "-type", "Palette", file.string()}, why)) {
      GTEST_SKIP() << why;
    }
    PrepareOptions options = imageOptions(file);
    try {
      prepareLine(options);
      // Does not return, unlike FAIL, so the luminance and the other file are still tried.
      ADD_FAILURE() << "a palette image was taken as grayscale";
    } catch (const InputError& e) {
      // rfind with position 0 matches only at the very start, so this checks the beginning of the
      // message and leaves the advice after the semicolon open.
      EXPECT_EQ(std::string(e.what()).rfind(file.string() + ": the image is not plain grayscale but palette colour;", 0), 0u)
          << e.what();
    }
    options.luminance = Luminance::Rec601;
    const PreparedLine line = prepareLine(options);
    for (int32_t i = 1; i <= static_cast<int32_t>(line.samples.size()); ++i) {
      const auto y = static_cast<int32_t>(std::lround(measurementPosition(line, i) / 0.5));
      const double truth = scale * (0.299 * (red(y) - 20.0) + 0.587 * (std::round(red(y) / 2.0) - 10.0));
      EXPECT_NEAR(line.samples[static_cast<std::size_t>(i - 1)], truth, 0.01 * scale) << name << " sample " << i;
    }
  }
}

// Damage done to a good file, and the words the refusal must hold.
struct Damage {
  const char* name;
  // Chooses how the good file is written: a .png by libpng, frame.tif uncompressed in strips, any
  // other TIFF name with Deflate, and onestrip.tif with all its rows in one strip as well.
  const char* file;
  std::function<void(std::string& bytes)> damage;
  // Each of these must occur somewhere in the message, in any order.
  std::vector<std::string> words;
};

// Gives the place of the type's first letter, four bytes after the chunk's start, since the length
// comes first. Data begins at +4: "IDAT" + 20 is the 17th data byte, and "IHDR" + 17 is past the
// 13 header bytes, the first byte of the checksum.
std::size_t chunkAt(const std::string& bytes, const char* type) { return bytes.find(type); }

uint32_t littleEndian(const std::string& b, std::size_t at, int bytes) {
  uint32_t v = 0;
  // From the highest byte down: the bytes 10 01 give 0x01, then 0x0110. The cast to uint8_t
  // matters where char is signed, as a byte from 0x80 up would otherwise fill the upper bits with
  // ones.
  for (int k = bytes - 1; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<std::size_t>(k)]);
  return v;
}

// Sets values of entries of a little-endian TIFF's first directory: value
// `index` of the SHORT or LONG entry `tag`, inline or where the entry points.
struct TagValue {
  int tag;
  uint32_t value;
  uint32_t index = 0;
};

// Edits the bytes in place without changing their number, so all other offsets stay valid. A tag
// that the directory lacks changes nothing.
void setTiffTags(std::string& b, const std::vector<TagValue>& values) {
  // A TIFF header holds the directory's offset in bytes 4 to 7. The directory starts with a
  // two-byte count, followed by entries of 12 bytes: tag, type, number of values, then the values
  // or their offset.
  const uint32_t directory = littleEndian(b, 4, 4);
  const uint32_t entries = littleEndian(b, directory, 2);
  for (uint32_t e = 0; e < entries; ++e) {
    const std::size_t at = directory + 2 + 12 * static_cast<std::size_t>(e);
    for (const TagValue& v : values) {
      if (littleEndian(b, at, 2) != static_cast<uint32_t>(v.tag)) continue;
      const std::size_t size = littleEndian(b, at + 2, 2) == 3 ? 2 : 4;  // SHORT or LONG
      // Up to four bytes of values sit in the entry itself. The single byte count of onestrip.tif
      // does; the 15 counts of frame.tif (120 rows in strips of 8) need at least 30 bytes, so the
      // entry points to them.
      const std::size_t data = littleEndian(b, at + 4, 4) * size <= 4 ? at + 8 : littleEndian(b, at + 8, 4);
      // Low byte first, and only as many bytes as the type has. A SHORT would lose anything above
      // 65535, which the table's values stay below.
      for (std::size_t k = 0; k < size; ++k) b[data + v.index * size + k] = static_cast<char>(v.value >> (8 * k) & 0xFF);
    }
  }
}

void PrintTo(const Damage& c, std::ostream* out) { *out << c.name; }

class DamagedFiles : public ::testing::TestWithParam<Damage> {};

// Writes a good file, damages its bytes in memory, writes them back and expects an InputError that
// starts with the file's path.
TEST_P(DamagedFiles, AreRefusedWithTheLibrarysWords) {
  const Damage& c = GetParam();
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  const fs::path file = dir / c.file;
  const Picture picture = stripePicture(SIXTEEN_BIT);
  if (file.extension() == ".png") {
    testing::writePng(file, picture, testing::PngLayout{});
  } else {
    testing::TiffLayout layout;
    if (std::string(c.file) != "frame.tif") layout.compression = COMPRESSION_ADOBE_DEFLATE;
    if (std::string(c.file) == "onestrip.tif") layout.rowsPerStrip = 0;
    testing::writeTiff(file, picture, layout);
  }
  std::string bytes = wgindex::testing::readFile(file);
  c.damage(bytes);
  wgindex::testing::writeFile(file, bytes);
  try {
    prepareLine(imageOptions(file));
    FAIL() << "a damaged file was read";
  } catch (const InputError& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.rfind(file.string() + ": ", 0), 0u) << message;
    for (const std::string& word : c.words) EXPECT_NE(message.find(word), std::string::npos) << message;
  }
}

// Some cases damage the data and some only what the directory or header claims about it. The
// figures in the messages follow from the claims: 8192 * 8192 * 2 = 134217728 bytes, and a strip
// that starts at byte 8 with 65520 bytes ends at 65528.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFiles,
    ::testing::Values(
        // libtiff writes the directory after the data: cut short, the file has none.
        Damage{"TruncatedTiff", "frame.tif", [](std::string& b) { b.resize(b.size() * 6 / 10); },
               {"not a readable TIFF", "truncated or corrupt", "(libtiff: "}},
        Damage{"TruncatedPng", "frame.png", [](std::string& b) { b.resize(b.size() * 6 / 10); },
               {"cannot be read", "truncated or corrupt", "(libpng: "}},
        Damage{"TiffDirectoryOffsetBeyondTheFile", "frame.tif",
               [](std::string& b) { b.replace(4, 4, "\xF0\xFF\xFF\x7F", 4); },
               {"not a readable TIFF", "(libtiff: "}},
        Damage{"TiffDeflateDataOverwritten", "deflate.tif",
               [](std::string& b) { b.replace(16, 200, std::string(200, '\x5A')); },
               {"cannot be read", "truncated or corrupt", "(libtiff: "}},
        Damage{"PngImageDataOverwritten", "frame.png",
               [](std::string& b) { b[chunkAt(b, "IDAT") + 20] ^= 0x55; },
               {"row 0 cannot be read", "truncated or corrupt", "(libpng: "}},
        Damage{"PngHeaderChecksumWrong", "frame.png",
               [](std::string& b) { b[chunkAt(b, "IHDR") + 17] ^= 0x01; },
               {"not a readable PNG", "(libpng: IHDR: CRC error)"}},
        // 40000 x 40000 pixels in the TIFF's directory; the data is no bigger.
        Damage{"TiffOfAbsurdSize", "frame.tif", [](std::string& b) { setTiffTags(b, {{256, 40000}, {257, 40000}}); },
               {"40000 x 40000 pixels is beyond what is read"}},
        Damage{"TiffCutToThreeBytes", "frame.tif", [](std::string& b) { b.resize(3); },
               {"not a readable TIFF", "truncated or corrupt"}},
        Damage{"PngCutInsideItsSignature", "frame.png", [](std::string& b) { b.resize(5); },
               {"not a readable PNG", "truncated or corrupt"}},
        // A Deflate strip of a few hundred bytes that would make 8192 x 8192
        // 16-bit pixels, 128 MiB, if the header were to be believed.
        Damage{"TiffStripClaimingMoreThanDeflateGives", "onestrip.tif",
               [](std::string& b) { setTiffTags(b, {{256, 8192}, {257, 8192}}); },
               {"the strip of rows 0 to 8191 claims 134217728 bytes of pixels from ",
                " stored, more than Deflate gives (1032 for each byte at most); the file is truncated or corrupt"}},
        // StripByteCounts of 65520, beyond the file's few kilobytes.
        Damage{"TiffStripBeyondTheFile", "onestrip.tif", [](std::string& b) { setTiffTags(b, {{279, 65520}}); },
               {"the strip of rows 0 to 119 lies beyond the end of the file (bytes 8 to 65528 of ",
                "); the file is truncated"}},
        // The third strip of 8 rows of 40 16-bit pixels, 640 bytes, said to
        // hold 100.
        Damage{"TiffUncompressedStripShorterThanItsRows", "frame.tif",
               [](std::string& b) { setTiffTags(b, {{279, 100, 2}}); },
               {"the strip of rows 16 to 23 claims 640 bytes of pixels from 100 stored, more than uncompressed data "
                "holds (1 for each byte at most); the file is truncated or corrupt"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Chunk `type` with its data and CRC, as PNG frames it.
std::string pngChunk(const std::string& type, const std::string& data) {
  std::string chunk;
  // High byte first, as PNG stores its numbers; 13 bytes of data give 00 00 00 0D. The length
  // counts the data alone, not the type or the checksum.
  for (int k = 3; k >= 0; --k) chunk += static_cast<char>(data.size() >> (8 * k) & 0xFF);
  chunk += type + data;
  // The checksum covers the type and the data but not the length.
  const std::string covered = type + data;
  const auto crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(covered.data()), static_cast<uInt>(covered.size())));
  for (int k = 3; k >= 0; --k) chunk += static_cast<char>(crc >> (8 * k) & 0xFF);
  return chunk;
}

TEST(PngHeaderClaimingMoreThanTheFileHolds, IsRefusedBeforeAnyRowIsKept) {
  // 68 bytes: the signature, a header of 32768 x 8192 16-bit gray pixels, an
  // image-data chunk of 11 bytes and the end. Its rows, each after its filter
  // byte, would be 8192 * (32768 * 2 + 1) = 536879104 bytes, far beyond the
  // 68 * 1032 that deflate could make of the whole file.
  const std::string header{"\x00\x00\x80\x00\x00\x00\x20\x00\x10\x00\x00\x00\x00", 13};
  // The chunks carry correct checksums, so the size claimed by the header is what is left to
  // refuse. The header string needs its explicit length of 13, as it holds zero bytes that would
  // end a C string.
  const std::string bytes = std::string("\x89PNG\r\n\x1A\n") + pngChunk("IHDR", header) +
                            pngChunk("IDAT", std::string("\x78\x9C\x01\x02\x03\x04\x05\x06\x07\x08\x09")) +
                            pngChunk("IEND", "");
  // 8 for the signature, then 12 bytes of framing per chunk plus 13, 11 and 0 of data: 8 + 25 + 23
  // + 12. The message below quotes this size.
  ASSERT_EQ(bytes.size(), 68u);
  const fs::path file = wgindex::testing::makeScratchDirectory() / "bomb.png";
  wgindex::testing::writeFile(file, bytes);
  try {
    prepareLine(imageOptions(file));
    FAIL() << "a header claiming half a gigabyte was believed";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), file.string() +
                                         ": its header claims 32768 x 8192 pixels of 16 bits (536879104 bytes of "
                                         "rows), more than its 68 bytes can hold (deflate gives at most 1032 bytes "
                                         "for each); the file is truncated or corrupt");
  }
}

TEST(OtherFormats, AreRefusedByWhatTheyAre) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  // The size is given apart from the bytes because the first two cases contain zero bytes.
  const struct {
    const char* bytes;
    std::size_t size;
    std::string message;
  } cases[] = {
      {"\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11, " is a JPEG image; give a grayscale TIFF or PNG or a text table"},
      {"\x01\x02\x03\x00\x9A", 5, " is neither a TIFF, a PNG nor a text table (it holds binary bytes)"},
      {"", 0, " is empty"},
  };
  for (const auto& c : cases) {
    // The extension names no image format, so the refusal has to come from the content.
    const fs::path file = dir / "source.dat";
    wgindex::testing::writeFile(file, std::string(c.bytes, c.size));
    try {
      prepareLine(imageOptions(file));
      ADD_FAILURE() << "accepted" << c.message;
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()), file.string() + c.message);
    }
  }
}

// A FIFO is refused before it is opened: opening it would wait for a writer.
// Should the source be opened all the same, a writer comes and goes, so that
// the test ends (the source then reads as empty) instead of waiting for ever.
TEST(SourcesThatAreNoFiles, AreRefusedWithoutWaiting) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  const fs::path fifo = dir / "frame.tif";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> done = false;
  std::thread writer([&] {
    while (!done) {
      // Without O_NONBLOCK the writer itself would wait here for a reader that should not come,
      // and the join at the end would hang.
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // fails while no reader waits
      // Closing without writing is what gives a waiting reader its end of file.
      if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  // Each would trouble a reader in its own way: the FIFO waits, /dev/zero has no end, and a
  // directory has no bytes to read as a file.
  const struct {
    fs::path source;
    std::string message;
  } cases[] = {
      {fifo, fifo.string() + " is a FIFO, not an image or a table"},
      {"/dev/zero", "/dev/zero is a character device, not an image or a table"},
      {dir, dir.string() + " is a directory, not an image or a table"},
  };
  for (const auto& c : cases) {
    try {
      prepareLine(imageOptions(c.source));
      // Must not return from the test: leaving with the writer still joinable would end the whole
      // program in std::terminate.
      ADD_FAILURE() << "accepted " << c.source;
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // Set before the join, since the writer's loop ends only on this flag.
  done = true;
  writer.join();
}

}  // namespace
}  // namespace wgindex::prepare
