// wgindex-prepare as a process: a source it cannot use ends with a clear
// message and status 1 and leaves nothing behind; bad usage ends with 2; a
// good source gives a run directory whose files agree with each other and
// with the source.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "runfiles/json_record.hpp"
#include "runfiles/measured_samples.hpp"
#include "runfiles/run_answers.hpp"
#include "runfiles/run_description.hpp"
#include "tests/support/run_program.hpp"
#include "tools/prepare/tests/test_images.hpp"

namespace wgindex::prepare {
namespace {

namespace fs = std::filesystem;
using testing::Picture;
using wgindex::testing::readFile;
using wgindex::testing::writeFile;

constexpr int32_t WIDTH = 40, HEIGHT = 160;

// A horizontal stripe: every column is dark + peak * exp(-((y - centre) / w)^2).
Picture stripe(double dark, double peak, double centre, double w, double top) {
  return testing::drawPicture(WIDTH, HEIGHT, top, [=](int32_t, int32_t y) {
    return dark + peak * testing::gaussian(y, centre, w);
  });
}

std::string table(const std::vector<std::string>& rows) {
  std::string text = "x_um,intensity\n";
  for (const std::string& r : rows) text += r + "\n";
  return text;
}

// A line scan of a Gaussian mode, every 0.5 um, with one row changed.
std::vector<std::string> scanRows() {
  std::vector<std::string> rows;
  for (int k = 0; k < 120; ++k) {
    const double x = 0.5 * k;
    rows.push_back(std::to_string(x) + "," + std::to_string(10.0 + 1000.0 * testing::gaussian(x, 30.0, 4.0)));
  }
  return rows;
}

struct BadSource {
  const char* name;
  // Writes the source into the directory and returns its file name.
  std::function<std::string(const fs::path&)> write;
  std::vector<std::string> words;  // in the message, after "wgindex-prepare: "
  bool image = true;               // an image takes the pixel pitch, a table does not
};

void PrintTo(const BadSource& c, std::ostream* out) { *out << c.name; }

std::string scanOf(const fs::path& dir, const std::vector<std::string>& rows) {
  writeFile(dir / "scan.csv", table(rows));
  return "scan.csv";
}

std::string tiffOf(const fs::path& dir, const Picture& p) {
  testing::writeTiff(dir / "frame.tif", p, testing::TiffLayout{});
  return "frame.tif";
}

class BadSources : public ::testing::TestWithParam<BadSource> {};

// Nothing of the run, and no staging directory, is left in the parent.
void expectNothingWritten(const fs::path& dir, const std::string& source) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == source) << "left behind: " << name;
  }
}

TEST_P(BadSources, EndWithAClearMessageAndStatusOneAndWriteNothing) {
  const BadSource& c = GetParam();
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  const std::string source = c.write(dir);
  std::vector<std::string> argv{WGINDEX_PREPARE_PROGRAM, source, "run", "--lambda", "0.633", "--nsub", "2.2"};
  if (c.image) argv.insert(argv.end(), {"--pixel", "0.5"});
  const wgindex::testing::ProgramResult r = wgindex::testing::runCommand(dir, "", argv);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("wgindex-prepare: " + source, 0), 0u) << r.err;
  for (const std::string& word : c.words) EXPECT_NE(r.err.find(word), std::string::npos) << r.err;
  expectNothingWritten(dir, source);
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, BadSources,
    ::testing::Values(
        // The peak of 70000 counts is held at 65535 by the 16-bit range.
        BadSource{"SaturatedBand", [](const fs::path& d) { return tiffOf(d, stripe(1000, 69000, 80, 12, 65535)); },
                  {"saturated pixels in the cut band", "at or above 65535", "the file's 16-bit range"}},
        BadSource{"RgbImage",
                  [](const fs::path& d) {
                    Picture p = stripe(10, 200, 80, 12, 255);
                    Picture rgb{p.width, p.height, 3, {}};
                    for (const uint16_t v : p.samples) rgb.samples.insert(rgb.samples.end(), {v, v, v});
                    testing::writePng(d / "frame.png", rgb, testing::PngLayout{8, {}, false});
                    return std::string("frame.png");
                  },
                  {"the image is not plain grayscale but RGB"}},
        BadSource{"TruncatedTiff",
                  [](const fs::path& d) {
                    tiffOf(d, stripe(1000, 30000, 80, 12, 65535));
                    std::string bytes = readFile(d / "frame.tif");
                    bytes.resize(bytes.size() / 2);
                    writeFile(d / "frame.tif", bytes);
                    return std::string("frame.tif");
                  },
                  {"truncated or corrupt", "(libtiff: "}},
        BadSource{"CorruptPng",
                  [](const fs::path& d) {
                    testing::writePng(d / "frame.png", stripe(1000, 30000, 80, 12, 65535), testing::PngLayout{});
                    std::string bytes = readFile(d / "frame.png");
                    bytes[bytes.find("IDAT") + 20] ^= 0x55;
                    writeFile(d / "frame.png", bytes);
                    return std::string("frame.png");
                  },
                  {"truncated or corrupt", "(libpng: "}},
        BadSource{"ModeTouchingTheFramesEdge",
                  [](const fs::path& d) { return tiffOf(d, stripe(1000, 30000, 150, 12, 65535)); },
                  {"the mode reaches the edge of the frame at row 159", "a mode cut off cannot be reconstructed"}},
        BadSource{"FlatImage", [](const fs::path& d) { return tiffOf(d, stripe(1000, 0, 80, 12, 65535)); },
                  {"no mode in the cut: every sample is 1000"}},
        BadSource{"TableMissingASample",
                  [](const fs::path& d) {
                    std::vector<std::string> rows = scanRows();
                    rows.erase(rows.begin() + 50);
                    return scanOf(d, rows);
                  },
                  {"scan.csv line 52: the position 25.5", "the samples must be equally spaced"},
                  false},
        BadSource{"TableWithAWordAmongTheNumbers",
                  [](const fs::path& d) {
                    std::vector<std::string> rows = scanRows();
                    rows[40] = "20.0,n/a";
                    return scanOf(d, rows);
                  },
                  {"scan.csv line 42", "'n/a' in column 2 (intensity) is not a number"},
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunDirectory, ThatExistsWithAFileIsNeverWrittenOver) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  tiffOf(dir, stripe(1000, 30000, 80, 12, 65535));
  fs::create_directory(dir / "run");
  writeFile(dir / "run" / "notes.txt", "mine\n");
  const wgindex::testing::ProgramResult r = wgindex::testing::runCommand(
      dir, "", {WGINDEX_PREPARE_PROGRAM, "frame.tif", "run", "--lambda", "0.633", "--nsub", "2.2", "--pixel", "0.5"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "wgindex-prepare: run exists and is not empty; a run directory is never written over\n");
  EXPECT_EQ(wgindex::testing::listDirectory(dir / "run"), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(wgindex::testing::listDirectory(dir), (std::vector<std::string>{"frame.tif", "run"}));
  fs::remove_all(dir);
}

TEST(Usage, IsRefusedWithStatusTwoBeforeAnythingIsWritten) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  tiffOf(dir, stripe(1000, 30000, 80, 12, 65535));
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"frame.tif", "run", "--nsub", "2.2", "--pixel", "0.5"}, "missing --lambda"},
      {{"frame.tif", "--lambda", "0.633", "--nsub", "2.2"}, "missing DIR"},
      {{"frame.tif", "run", "--lambda", "0.633", "--nsub", "1", "--pixel", "0.5"}, "--nsub must be above 1, not 1"},
      {{"frame.tif", "run", "--lambda", "0.633", "--nsub", "2.2", "--pixel", "0.5", "--cut", "diagonal"},
       "--cut needs rows or columns, not 'diagonal'"},
      {{"frame.tif", "run", "--lambda", "0.633", "--nsub", "2.2", "--pixel", "0.5", "--surface-guide"},
       "--surface-guide needs --surface"},
      {{"frame.tif", "run", "--lambda", "0.633", "--nsub", "2.2", "--pixel", "0.5", "--background", "plane"},
       "--background needs line or constant, not 'plane'"},
      {{"frame.tif", "run", "--lambda", "0.633", "--nsub", "2.2", "--pixel", "0.5", "--background", "constant",
        "--no-background"},
       "--background shapes the far tails' background: not with --no-background"},
      // Known only once the source is read: an image needs its pixel pitch.
      {{"frame.tif", "run", "--lambda", "0.633", "--nsub", "2.2"}, "an image needs the pixel pitch in um"},
      {{"frame.tif", "run", "--lambda", "0.633", "--nsub", "2.2", "--pixel", "0.5", "--page", "1"},
       "frame.tif holds one page, page 0; there is no page 1 (--page counts from 0)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{WGINDEX_PREPARE_PROGRAM};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const wgindex::testing::ProgramResult r = wgindex::testing::runCommand(dir, "", argv);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_EQ(r.err, "wgindex-prepare: " + c.message + "\nTry 'wgindex-prepare --help'.\n");
    EXPECT_EQ(wgindex::testing::listDirectory(dir), std::vector<std::string>{"frame.tif"});
  }
  fs::remove_all(dir);
}

// What the source was, as the printout and prepare.json say it: the page read
// of a multi-page file, floating-point samples taken as stored (and not
// checked for saturation), an alpha channel left out.
TEST(GoodSource, IsDescribedAsItWasReadInThePrintoutAndTheRecord) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  const Picture picture = stripe(1000, 30000, 80, 12, 65535);
  testing::writeTiffPages(dir / "pages.tif", {picture, picture}, testing::TiffLayout{});
  testing::TiffLayout floating;
  floating.bits = 32;
  floating.floatingPoint = true;
  testing::writeTiff(dir / "float.tif", picture, floating);
  Picture alpha{picture.width, picture.height, 2, {}};
  for (const uint16_t v : picture.samples) alpha.samples.insert(alpha.samples.end(), {v, 65535});
  testing::writePng(dir / "alpha.png", alpha, testing::PngLayout{});
  const struct {
    std::vector<std::string> arguments;
    std::string printed;
    std::vector<std::string> recorded;
  } cases[] = {
      {{"pages.tif"}, "16-bit grayscale, page 0 of its 2 (from 0; --page N reads another)\n",
       {"\"page\": 0,", "\"pages\": 2,", "\"page_from_option\": false"}},
      {{"pages.tif", "--page", "1"}, "16-bit grayscale, page 1 of its 2 (from 0, as --page asked)\n",
       {"\"page\": 1,", "\"pages\": 2,", "\"page_from_option\": true"}},
      {{"float.tif"}, "32-bit floating-point grayscale, values as stored\n",
       {"\"sample_format\": \"floating point\",", "\"level\": null,", "\"pages\": 1,"}},
      {{"alpha.png"}, "16-bit grayscale with alpha (its alpha left out)\n", {"\"alpha_ignored\": true,"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{WGINDEX_PREPARE_PROGRAM};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    argv.insert(argv.end(), {"run", "--lambda", "0.633", "--nsub", "2.2", "--pixel", "0.5"});
    const wgindex::testing::ProgramResult r = wgindex::testing::runCommand(dir, "", argv);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(" pixels, " + c.printed), std::string::npos) << r.out;
    const std::string json = readFile(dir / "run" / "prepare.json");
    for (const std::string& key : c.recorded) EXPECT_NE(json.find(key), std::string::npos) << key << " in " << json;
    if (c.arguments[0] == "float.tif") {
      EXPECT_NE(r.out.find("saturation:  not checked (floating-point samples saturate only at a --saturation level "
                           "or the file's SMaxSampleValue)"),
                std::string::npos)
          << r.out;
    }
    fs::remove_all(dir / "run");
  }
  fs::remove_all(dir);
}

// Names are recorded as text whatever their bytes: a source's file name and
// a column's name in Latin-1, one with a control character, are written to
// prepare.json as valid UTF-8 (each Latin-1 byte its character, 0xE9 é,
// 0xE4 ä) with the control character escaped, and read back so.
TEST(GoodSource, IsRecordedByNamesInValidUtf8WhateverTheirBytes) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  const std::string source = "caf\xe9 \x01.csv";
  std::string text = "x_um,Intensit\xe4t\n";
  for (const std::string& r : scanRows()) text += r + "\n";
  writeFile(dir / source, text);
  const wgindex::testing::ProgramResult r = wgindex::testing::runCommand(
      dir, "", {WGINDEX_PREPARE_PROGRAM, source, "run", "--lambda", "0.633", "--nsub", "2.2"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string json = readFile(dir / "run" / "prepare.json");
  EXPECT_NE(json.find("\"source\": \"caf\xc3\xa9 \\u0001.csv\","), std::string::npos) << json;
  EXPECT_EQ(runfiles::jsonString(*runfiles::jsonMember(json, {"source"}).value), "caf\xc3\xa9 \x01.csv");
  EXPECT_EQ(runfiles::jsonString(*runfiles::jsonMember(json, {"table", "intensity_name"}).value),
            "Intensit\xc3\xa4t");
  fs::remove_all(dir);
}

// An image program's results table in pixels, with a row number: bad usage
// without the pitch, and with it a run whose spacing is the object-plane
// pitch, the unit, the conversion and the column passed over recorded in
// prepare.json and printed.
TEST(TableInPixels, NeedsThePitchAndRecordsTheUnitAndTheConversion) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  std::string text = " ,Distance_(pixels),Gray_Value\n";
  for (int k = 0; k < 200; ++k) {
    text += std::to_string(k + 1) + "," + std::to_string(k) + "," +
            std::to_string(10.0 + 1000.0 * testing::gaussian(k, 100.0, 10.0)) + "\n";
  }
  writeFile(dir / "results.csv", text);
  const std::vector<std::string> argv{WGINDEX_PREPARE_PROGRAM, "results.csv", "run", "--lambda", "0.633", "--nsub", "2.2"};
  const wgindex::testing::ProgramResult refused = wgindex::testing::runCommand(dir, "", argv);
  EXPECT_EQ(refused.status, 2) << refused.err;
  for (const char* word : {"results.csv line 1: the position column 'Distance_(pixels)' is in pixels", "--pixel",
                           "--magnification"}) {
    EXPECT_NE(refused.err.find(word), std::string::npos) << refused.err;
  }
  EXPECT_EQ(wgindex::testing::listDirectory(dir), std::vector<std::string>{"results.csv"});
  std::vector<std::string> oneColumnTwice = argv;
  oneColumnTwice.insert(oneColumnTwice.end(), {"--pixel", "3.45", "--columns", "2,Distance_(pixels)"});
  const wgindex::testing::ProgramResult twice = wgindex::testing::runCommand(dir, "", oneColumnTwice);
  EXPECT_EQ(twice.status, 2) << twice.err;
  EXPECT_NE(twice.err.find("results.csv: --columns chooses column 2 for both"), std::string::npos) << twice.err;
  EXPECT_EQ(wgindex::testing::listDirectory(dir), std::vector<std::string>{"results.csv"});

  std::vector<std::string> withPitch = argv;
  withPitch.insert(withPitch.end(), {"--pixel", "3.45", "--magnification", "40"});
  const wgindex::testing::ProgramResult r = wgindex::testing::runCommand(dir, "", withPitch);
  ASSERT_EQ(r.status, 0) << r.err;
  // 200 samples need no binning: the spacing is one pixel, 3.45 um / 40.
  EXPECT_EQ(runfiles::readRunDescription(readFile(dir / "run" / "xdat")).dx, static_cast<float>(3.45 / 40.0));
  const std::string json = readFile(dir / "run" / "prepare.json");
  for (const char* member : {"\"row_number_column\": 1,", "\"position_column\": 2,", "\"position_unit\": \"px\",",
                             "\"unit_from\": \"header\",", "\"um_per_unit\": 0.08625,"}) {
    EXPECT_NE(json.find(member), std::string::npos) << member << " in\n" << json;
  }
  for (const char* words : {"positions from column 2 'Distance_(pixels)' in pixels (the header's unit), 0.08625 um each",
                            "column 1 counts the rows and is passed over"}) {
    EXPECT_NE(r.out.find(words), std::string::npos) << r.out;
  }
  fs::remove_all(dir);
}

// A clean stripe of 8-bit samples written by ImageMagick from a PGM (another
// writer than the tools' libraries), through the tool: the run's files read
// back as the run reads them, and agree with the picture and prepare.json.
TEST(GoodSource, GivesARunWhoseFilesAgreeWithTheSourceAndEachOther) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  if (!testing::findConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed: no image of another writer";
  // Background 10 counts; the stripe centred on row 80, 12 rows to 1/e.
  const Picture picture = stripe(10, 200, 80, 12, 255);
  testing::writeNetpbm(dir / "frame.pgm", picture, 255);
  std::string why;
  ASSERT_TRUE(testing::runConvert({(dir / "frame.pgm").string(), (dir / "frame.tif").string()}, why)) << why;
  const wgindex::testing::ProgramResult r = wgindex::testing::runCommand(
      dir, "", {WGINDEX_PREPARE_PROGRAM, "frame.tif", "run", "--lambda", "0.633", "--nsub", "2.2", "--pixel", "0.5"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(wgindex::testing::listDirectory(dir / "run"),
            (std::vector<std::string>{"answers.txt", "dfield.dat", "prepare.json", "xdat"}));

  const runfiles::RunDescription xdat = runfiles::readRunDescription(readFile(dir / "run" / "xdat"));
  EXPECT_EQ(xdat.dx, 0.5f);
  EXPECT_EQ(xdat.lambda, 0.633f);
  EXPECT_EQ(xdat.nSub, 2.2f);
  // The program's centre start is the brightest row, 80, where the program's
  // x of a row k is (k - first + 1) dx.
  const std::string json = readFile(dir / "run" / "prepare.json");
  const std::size_t at = json.find("\"crop_first\": ");
  ASSERT_NE(at, std::string::npos);
  const int first = std::stoi(json.substr(at + 14));
  EXPECT_EQ(xdat.start[3], static_cast<float>((80 - first + 1) * 0.5));

  // Sample i is row first + i - 1 less the background, 10.
  const std::vector<float> samples = runfiles::readMeasuredSamples(readFile(dir / "run" / "dfield.dat"), xdat.npts).values;
  for (int32_t i = 1; i <= xdat.npts; ++i) {
    const double row = std::round(10 + 200 * testing::gaussian(first + i - 1, 80, 12));
    EXPECT_EQ(samples[static_cast<std::size_t>(i - 1)], static_cast<float>(row - 10.0)) << i;
  }
  const runfiles::RunAnswers answers = runfiles::readRunAnswers(readFile(dir / "run" / "answers.txt"), xdat.dx, "answers.txt");
  EXPECT_EQ(answers.dataKind, 1);
  EXPECT_EQ(answers.goOn, std::vector<int32_t>{0});
  EXPECT_NE(json.find("\"nn1\": " + std::to_string(answers.nn1) + ","), std::string::npos);
  EXPECT_NE(json.find("\"nn2\": " + std::to_string(answers.nn2) + ","), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace wgindex::prepare
