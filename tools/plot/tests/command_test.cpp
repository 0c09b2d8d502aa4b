// wgindex-plot on the records of real runs of the program: options, exit
// status, a well-formed picture, and data drawn where the values say.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runfiles/fingerprint.hpp"
#include "runfiles/profile_table.hpp"
#include "runfiles/refit_record.hpp"
#include "tests/support/free_form_run.hpp"
#include "tests/support/run_program.hpp"
#include "tools/plot/tests/svg_reading.hpp"

namespace wgindex::plot {
namespace {

using testing::drawnSeries;
using testing::elementsOf;
using testing::legendSeries;
using testing::readSvg;
using testing::SvgElement;
using testing::SvgReading;
using wgindex::testing::makeScratchDirectory;
using wgindex::testing::ProgramResult;
using wgindex::testing::readFile;
using wgindex::testing::runCommand;
using wgindex::testing::runAsTheOperator;
using wgindex::testing::runProgram;
using wgindex::testing::writeFile;
using wgindex::testing::writeInFreeForms;

// Coordinates are written to 1/100 pixel.
constexpr double WRITTEN_PIXEL = 0.006;

// The arguments are taken by value because the program's path is put in front of them; callers
// pass only what follows the program name.
ProgramResult plot(const std::filesystem::path& dir, std::vector<std::string> arguments = {}) {
  arguments.insert(arguments.begin(), WGINDEX_PLOT_PROGRAM);
  return runCommand(dir, "", arguments);
}

// A run of the program on 120 intensity samples of the mode sech((x - 12) / 2)
// at 0.2 um, with a little noise, smoothed on a grid of 0.04 um (a fifth of
// the spacing), so that splin.dat holds only the first smoothed points and
// the range, 250 to 350, lies beyond them: its xdat, dfield.dat and answers.
std::filesystem::path runInputs() {
  const auto dir = makeScratchDirectory();
  std::string xdat = "0.2\n24\n120\n0.633\n2.2\n0\n0.001\n2\n12\n0.0001\n0.0001\n0.2\n0.2\n";
  std::string dfield;
  unsigned state = 12345;
  for (int i = 1; i <= 120; ++i) {
    // A linear congruential generator with a fixed seed, so each run gets the same samples. The
    // unsigned arithmetic wraps around, which the language defines.
    state = state * 1103515245u + 12345u;
    // The shift binds before the mask: 15 bits of the state, 0 to 32767, are scaled to 0 to 1 and
    // centred, so the noise stays within -0.001 to 0.001.
    const double noise = 0.002 * ((static_cast<double>(state >> 16 & 0x7fff) / 32767.0) - 0.5);
    const double e = 1.0 / std::cosh((0.2 * i - 12.0) / 2.0);
    char line[32];
    // e is the amplitude, and the file holds its square, the intensity. Far from the centre the
    // square is smaller than the noise (about 0.000025 at 24 um), so the sum can fall below zero
    // and is cut off there.
    std::snprintf(line, sizeof line, "%.6f\n", std::max(0.0, e * e + noise));
    dfield += line;
  }
  writeFile(dir / "xdat", xdat);
  writeFile(dir / "dfield.dat", dfield);
  // Kept as a file beside the inputs so that programRun can feed the same answers to the program.
  writeFile(dir / "answers.txt", "1\n0.002\n0.04\n250\n350\n0\n");
  return dir;
}

// That run, made.
std::filesystem::path programRun() {
  const auto dir = runInputs();
  const ProgramResult r = runProgram(dir, readFile(dir / "answers.txt"));
  // An exception rather than an ASSERT, which needs a function returning void; the calling test
  // fails with the program's own message.
  if (r.status != 0) throw std::runtime_error("the program failed: " + r.err);
  // The console output is kept because the tests pass it to --log: the smoothed values of the
  // fitted range are read from it.
  writeFile(dir / "console.txt", r.out);
  return dir;
}

// Each line gives one entry, even when it holds no number, so entry i is always line i + 1.
// Reading a line stops at the first word that is not a number, and a carriage return at its end
// counts as a blank.
std::vector<std::vector<double>> numbersPerLine(const std::string& text) {
  std::vector<std::vector<double>> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<double> values;
    for (double v; words >> v;) values.push_back(v);
    lines.push_back(values);
  }
  return lines;
}

// The pixel of a value on an axis, from the first and last of its ticks.
struct AxisMap {
  // The defaults map each value to itself. value0 and value1 must differ, since their difference
  // is the divisor.
  double value0 = 0.0, pixel0 = 0.0, value1 = 1.0, pixel1 = 1.0;
  // Linear between the two ticks and beyond them, whichever way the pixels run: with 0 at pixel
  // 100 and 20 at pixel 500, the value 5 lies at 100 + 5 / 20 * 400 = 200.
  double operator()(double v) const { return pixel0 + (v - value0) / (value1 - value0) * (pixel1 - pixel0); }
};

// Recovers the scale of an axis from the picture alone, so that the tests need not know the
// layout. The first tick is paired with the first label and the last with the last, which relies
// on both being drawn in the same order.
AxisMap axisMap(const SvgReading& svg, const std::string& panel, const std::string& axis) {
  std::vector<SvgElement> ticks;
  std::vector<SvgElement> labels;
  for (const SvgElement& e : elementsOf(svg, panel, "tick")) {
    if (std::find(e.groupClasses.begin(), e.groupClasses.end(), axis) != e.groupClasses.end()) ticks.push_back(e);
  }
  for (const SvgElement& e : elementsOf(svg, panel, "tick-label")) {
    if (std::find(e.groupClasses.begin(), e.groupClasses.end(), axis) != e.groupClasses.end()) labels.push_back(e);
  }
  // Two ticks are needed to fix a scale, and a differing number of labels would pair a value with
  // the wrong pixel.
  if (ticks.size() < 2 || ticks.size() != labels.size()) throw std::runtime_error("no ticks on " + panel + " " + axis);
  // A tick is a line across its axis, so only one coordinate tells its place: x1 on the x axis, y1
  // on the y axis.
  const char* coordinate = axis == "x-axis" ? "x1" : "y1";
  AxisMap map;
  map.value0 = std::stod(labels.front().text);
  map.pixel0 = std::stod(ticks.front().attributes.at(coordinate));
  map.value1 = std::stod(labels.back().text);
  map.pixel1 = std::stod(ticks.back().attributes.at(coordinate));
  return map;
}

// Reads the points attribute back into numbers: blanks separate the points, a comma the two
// coordinates of each.
std::vector<std::pair<double, double>> polylinePoints(const SvgElement& e) {
  std::vector<std::pair<double, double>> points;
  std::istringstream in(e.attributes.at("points"));
  for (std::string pair; in >> pair;) {
    const auto comma = pair.find(',');
    points.emplace_back(std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1)));
  }
  return points;
}

// The program and the plot run once for all tests of this fixture, which only read the records and
// the picture. A test that changes a file of the run must make its own with programRun.
class PlottedRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::filesystem::path(programRun());
    const ProgramResult r = plot(*dir_, {"--log", (*dir_ / "console.txt").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // Read back only after the status check, since the picture is there only when the plot
    // succeeded.
    svg_ = new SvgReading(readSvg(readFile(*dir_ / "profile.svg")));
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*dir_);
    delete dir_;
    delete svg_;
  }
  static std::filesystem::path* dir_;
  static SvgReading* svg_;
};

std::filesystem::path* PlottedRun::dir_ = nullptr;
SvgReading* PlottedRun::svg_ = nullptr;

TEST_F(PlottedRun, IsWellFormedSvg) {
  EXPECT_TRUE(svg_->wellFormed) << svg_->error;
  ASSERT_FALSE(svg_->elements.empty());
  EXPECT_EQ(svg_->elements.front().tag, "svg");
  EXPECT_EQ(svg_->elements.front().attributes.at("xmlns"), "http://www.w3.org/2000/svg");
}

TEST_F(PlottedRun, DrawsEveryMeasuredSampleWhereItsPositionAndAmplitudeSay) {
  const auto echo = numbersPerLine(readFile(*dir_ / "dfiel.dat"));
  // Kept as text, not split at blanks, because the amplitude is found by its columns. Five fields
  // of twelve and two characters of line end make 62 per row, so the third sample's field starts
  // at 2 * 62 + 12 = 136.
  const std::string splin = readFile(*dir_ / "splin.dat");
  const std::vector<SvgElement> dots = elementsOf(*svg_, "amplitude-panel", "measured");
  // The loop indexes echo by dot, so a differing count has to end the test here.
  ASSERT_EQ(dots.size(), echo.size());
  const AxisMap x = axisMap(*svg_, "amplitude-panel", "x-axis");
  const AxisMap y = axisMap(*svg_, "amplitude-panel", "y-axis");
  for (std::size_t i = 0; i < dots.size(); ++i) {
    // Column 2 of splin.dat (columns 13 to 24 of its line): the amplitude.
    const double amplitude = std::stod(splin.substr(i * 62 + 12, 12));
    EXPECT_NEAR(std::stod(dots[i].attributes.at("cx")), x(echo[i][0]), WRITTEN_PIXEL) << "sample " << i + 1;
    EXPECT_NEAR(std::stod(dots[i].attributes.at("cy")), y(amplitude), WRITTEN_PIXEL) << "sample " << i + 1;
  }
}

TEST_F(PlottedRun, DrawsTheSmoothedAmplitudeOverTheRangeFromTheConsoleListing) {
  const auto indy = numbersPerLine(readFile(*dir_ / "indy.dat"));
  const std::vector<SvgElement> pieces = elementsOf(*svg_, "amplitude-panel", "smoothed");
  // The range alone: splin.dat's 120 rows hold only the first 120 points of
  // the grid (to 5 um), which has five times as many.
  ASSERT_EQ(pieces.size(), 1u);
  const auto points = polylinePoints(pieces[0]);
  ASSERT_EQ(points.size(), indy.size());
  const std::string console = readFile(*dir_ / "console.txt");
  std::istringstream listing(console.substr(console.find("nn1<nn2") + 9));
  const AxisMap x = axisMap(*svg_, "amplitude-panel", "x-axis");
  const AxisMap y = axisMap(*svg_, "amplitude-panel", "y-axis");
  for (std::size_t j = 0; j < indy.size(); ++j) {
    double smoothed = 0.0;
    listing >> smoothed;
    EXPECT_NEAR(points[j].first, x(indy[j][0]), WRITTEN_PIXEL);
    EXPECT_NEAR(points[j].second, y(smoothed), WRITTEN_PIXEL);
  }
}

TEST_F(PlottedRun, DrawsTheReconstructedPointsAndTheModelWhereIndyDatSays) {
  // Each line holds the position, the index difference and the model, used below as columns 0, 1
  // and 2.
  const auto indy = numbersPerLine(readFile(*dir_ / "indy.dat"));
  const AxisMap x = axisMap(*svg_, "index-panel", "x-axis");
  const AxisMap y = axisMap(*svg_, "index-panel", "y-axis");
  const std::vector<SvgElement> model = elementsOf(*svg_, "index-panel", "model");
  ASSERT_EQ(model.size(), 1u);
  const auto line = polylinePoints(model[0]);
  ASSERT_EQ(line.size(), indy.size());
  for (std::size_t j = 0; j < indy.size(); ++j) {
    EXPECT_NEAR(line[j].first, x(indy[j][0]), WRITTEN_PIXEL);
    EXPECT_NEAR(line[j].second, y(indy[j][2]), WRITTEN_PIXEL);
  }
  // Points 251 to 348 are reconstructed: indy.dat lines 2 to 98, each a dot
  // or, beyond the axis, a triangle.
  const std::vector<SvgElement> dots = elementsOf(*svg_, "index-panel", "reconstructed");
  const std::vector<SvgElement> clipped = elementsOf(*svg_, "index-panel", "clipped");
  // The range's first point and its last two are not reconstructed. A range of 250 to 350 has 101
  // lines, so 98 marks are expected, dots and triangles together.
  ASSERT_EQ(dots.size() + clipped.size(), indy.size() - 3);
  std::size_t d = 0;
  // Walks the lines and the dots side by side, both in order of position. A line with no dot at
  // its x belongs to a triangle and is passed over; d moves on only after a match.
  for (std::size_t j = 1; j + 2 < indy.size() && d < dots.size(); ++j) {
    if (std::abs(std::stod(dots[d].attributes.at("cx")) - x(indy[j][0])) > WRITTEN_PIXEL) continue;
    EXPECT_NEAR(std::stod(dots[d].attributes.at("cy")), y(indy[j][1]), WRITTEN_PIXEL) << "point " << j;
    ++d;
  }
  // A dot that matches no line would hold d back for the rest of the walk, so reaching the end
  // shows that each dot was checked.
  EXPECT_EQ(d, dots.size());
}

// profile.csv written by hand for the run: its x shifted by the offset, the
// middle half trusted with a bell of n and, with a band, n_sigma 1e-4, the
// first quarter not trusted (n 2.2005, within the axis), the last quarter
// without n.
std::string profileTable(const std::vector<std::vector<double>>& indy, double offset = 5.0, bool band = true) {
  const std::size_t count = indy.size();
  std::vector<runfiles::ProfileRow> rows;
  for (std::size_t j = 0; j < count; ++j) {
    runfiles::ProfileRow row;
    row.x = indy[j][0] + offset;
    row.xProgram = indy[j][0];
    row.delta = indy[j][1] / 1000.0;
    row.trusted = j >= count / 4 && j < 3 * count / 4;
    const double z = (static_cast<double>(j) - count / 2.0) / (count / 8.0);
    if (row.trusted) {
      row.n = 2.2 + 0.001 * std::exp(-z * z);
      if (band) row.nSigma = 0.0001;
    } else if (j < count / 4) {
      row.n = 2.2005;
    }
    rows.push_back(row);
  }
  return runfiles::profileTableText(rows);
}

// prepare.json of the fixture's run (120 samples at 0.2 um), with the keys
// the picture reads.
std::string prepareRecord(const char* sourceKind, double offset, const char* surface = "null") {
  char text[400];
  std::snprintf(text, sizeof text,
                "{\n  \"source\": \"frame\",\n  \"source_kind\": \"%s\",\n"
                "  \"positions\": {\"offset_um\": %.17g, \"surface_um\": %s, \"reported_offset_um\": %.17g},\n"
                "  \"run\": {\"samples\": 120, \"dx_um\": 0.2}\n}\n",
                sourceKind, offset, surface, offset);
  return text;
}

// wgindex-refit's Gaussian for the fixture: 1000 (B + A exp(-((x - c)/w)^2)).
constexpr double REFIT_A = 0.002, REFIT_W = 1.5, REFIT_C = 12.0, REFIT_B = -0.0005;
const char* const REFIT_MEMBERS =
    "  \"amplitude\": {\"value\": 0.002, \"sigma\": 1e-05},\n"
    "  \"width\": {\"value\": 1.5, \"sigma\": 0.01},\n"
    "  \"centre\": {\"value\": 19.5, \"sigma\": 0.001, \"program_x\": 12.0},\n"
    "  \"baseline\": {\"value\": -0.0005, \"sigma\": 1e-06, \"fixed\": false}";
// A refit that found no Gaussian, but (with the console capture) the level
// and profile.csv.
const char* const NO_REFIT_MEMBERS = "  \"refitted\": false,\n  \"refit_failure\": \"no fit converged\"";

// The files a refit in dir would have read and written: its indy.dat, its
// console.txt and, when it is there, its profile.csv.
runfiles::RefitFiles refitFilesOf(const std::filesystem::path& dir) {
  runfiles::RefitFiles files;
  files.indexProfile = runfiles::fingerprintOf(readFile(dir / "indy.dat"));
  files.console = runfiles::NamedFingerprint{"console.txt", runfiles::fingerprintOf(readFile(dir / "console.txt"))};
  if (std::filesystem::exists(dir / "profile.csv")) {
    files.profileTable = runfiles::fingerprintOf(readFile(dir / "profile.csv"));
  }
  return files;
}

// refit.json with the members given, made from `files` as wgindex-refit
// records them.
std::string refitRecord(const std::string& members, const runfiles::RefitFiles& files) {
  return "{\n  \"format\": \"wgindex refit.json 2.0\",\n" + members + ",\n  \"made_from\": " +
         runfiles::madeFromJson(files) + ",\n  \"wrote\": " + runfiles::wroteJson(files) + "\n}\n";
}

// refit.json of a refit of the run in dir as it now is (after its profile.csv
// is written).
void writeRefit(const std::filesystem::path& dir, const std::string& members) {
  writeFile(dir / "refit.json", refitRecord(members, refitFilesOf(dir)));
}

double refitAt(double x) {
  const double z = (x - REFIT_C) / REFIT_W;
  return 1000.0 * (REFIT_B + REFIT_A * std::exp(-z * z));
}

TEST(PlotCommand, DrawsTheRefitBesideTheProgramsFitWhenTheRunWasRefitted) {
  const auto dir = programRun();
  writeRefit(dir, REFIT_MEMBERS);
  ASSERT_EQ(plot(dir, {"--log", "console.txt"}).status, 0);
  const SvgReading svg = readSvg(readFile(dir / "profile.svg"));
  const auto indy = numbersPerLine(readFile(dir / "indy.dat"));
  const AxisMap x = axisMap(svg, "index-panel", "x-axis");
  const AxisMap y = axisMap(svg, "index-panel", "y-axis");
  const std::vector<SvgElement> refit = elementsOf(svg, "index-panel", "refit");
  ASSERT_EQ(refit.size(), 1u);
  const auto line = polylinePoints(refit[0]);
  ASSERT_EQ(line.size(), indy.size());
  for (std::size_t j = 0; j < indy.size(); ++j) {
    EXPECT_NEAR(line[j].first, x(indy[j][0]), WRITTEN_PIXEL);
    EXPECT_NEAR(line[j].second, y(refitAt(indy[j][0])), WRITTEN_PIXEL);
  }
  // A refit that found no Gaussian draws none.
  writeRefit(dir, NO_REFIT_MEMBERS);
  ASSERT_EQ(plot(dir, {"--log", "console.txt"}).status, 0);
  EXPECT_TRUE(elementsOf(readSvg(readFile(dir / "profile.svg")), "index-panel", "refit").empty());
  // A refit.json that is not one is refused, naming the key.
  writeRefit(dir, "  \"refitted\": true");
  const ProgramResult r = plot(dir, {"--log", "console.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "wgindex-plot: refit.json: has no amplitude\n");
  std::filesystem::remove_all(dir);
}

TEST(PlotCommand, DrawsTheIndexProfileWithItsBandWhenTheRunHasProfileCsv) {
  const auto dir = programRun();
  const auto indy = numbersPerLine(readFile(dir / "indy.dat"));
  writeFile(dir / "prepare.json", prepareRecord("tiff", 5.0));
  writeFile(dir / "profile.csv", profileTable(indy));
  writeRefit(dir, NO_REFIT_MEMBERS);
  ASSERT_EQ(plot(dir, {"--log", "console.txt"}).status, 0);
  const SvgReading svg = readSvg(readFile(dir / "profile.svg"));
  ASSERT_TRUE(svg.wellFormed) << svg.error;
  const AxisMap x = axisMap(svg, "profile-panel", "x-axis");
  const AxisMap y = axisMap(svg, "profile-panel", "y-axis");
  const std::size_t count = indy.size();

  // One line and one band over the one run of trusted rows.
  const std::vector<SvgElement> lines = elementsOf(svg, "profile-panel", "index-line");
  ASSERT_EQ(lines.size(), 1u);
  const auto line = polylinePoints(lines[0]);
  ASSERT_EQ(line.size(), 3 * count / 4 - count / 4);
  for (std::size_t k = 0; k < line.size(); ++k) {
    const std::size_t j = count / 4 + k;
    const double z = (static_cast<double>(j) - count / 2.0) / (count / 8.0);
    EXPECT_NEAR(line[k].first, x(indy[j][0] + 5.0), WRITTEN_PIXEL) << j;
    EXPECT_NEAR(line[k].second, y(2.2 + 0.001 * std::exp(-z * z)), WRITTEN_PIXEL) << j;
  }
  const std::vector<SvgElement> bands = elementsOf(svg, "profile-panel", "band");
  ASSERT_EQ(bands.size(), 1u);
  const auto band = polylinePoints(bands[0]);
  ASSERT_EQ(band.size(), 2 * line.size());
  EXPECT_NEAR(band.front().second, line.front().second + (y(2.2 + 1e-4) - y(2.2)), 2 * WRITTEN_PIXEL);
  EXPECT_NEAR(band.back().second, line.front().second - (y(2.2 + 1e-4) - y(2.2)), 2 * WRITTEN_PIXEL);
  // The untrusted rows with an n are rings of their own; those without none.
  EXPECT_EQ(elementsOf(svg, "profile-panel", "untrusted").size(), count / 4);

  // A table of another run is refused, even as the one the refit wrote.
  writeFile(dir / "profile.csv", profileTable({indy.begin(), indy.end() - 1}));
  writeRefit(dir, NO_REFIT_MEMBERS);
  const ProgramResult r = plot(dir, {"--log", "console.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("profile.csv holds " + std::to_string(count - 1) + " rows and indy.dat " +
                       std::to_string(count) + " records: the table is not this run's"),
            std::string::npos)
      << r.err;
  std::filesystem::remove_all(dir);
}

TEST(PlotCommand, WritesTheRefitsSummariesUnderTheIndexProfile) {
  const auto dir = programRun();
  writeFile(dir / "profile.csv", profileTable(numbersPerLine(readFile(dir / "indy.dat")), 0.0));
  writeRefit(dir,
             "  \"amplitude\": {\"value\": 0.002, \"sigma\": 1e-05},\n"
             "  \"width\": {\"value\": 1.5, \"sigma\": 0.01},\n"
             "  \"centre\": {\"value\": 12.0, \"sigma\": 0.001, \"program_x\": 12.0},\n"
             "  \"baseline\": {\"value\": -0.0005, \"sigma\": 1e-06, \"fixed\": false},\n"
             "  \"surface\": {\"n\": 2.21, \"summary\": \"n(0) = 2.21 \\\"near\\\" the top\"},\n"
             "  \"self_check\": {\"summary\": \"self-check: chi2/N 1.1, no warning\"}");
  ASSERT_EQ(plot(dir, {"--log", "console.txt"}).status, 0);
  const SvgReading svg = readSvg(readFile(dir / "profile.svg"));
  const std::vector<SvgElement> notes = elementsOf(svg, "profile-panel", "notes");
  ASSERT_EQ(notes.size(), 1u);
  // In refit.json's order, its escapes undone.
  EXPECT_EQ(notes[0].text, "n(0) = 2.21 \"near\" the top; self-check: chi2/N 1.1, no warning");
  std::filesystem::remove_all(dir);
}

// What each panel draws and how it is labelled, in each situation a run
// directory may be in: its legend lists exactly the series the panel draws,
// and every panel stands in the one coordinate, u = x + the prepared offset.
struct Situation {
  const char* name;
  bool log;                  // the console capture given
  std::string answers;       // replacing the fixture's, when not empty
  std::string prepare;       // prepare.json, when not empty
  double offset;             // its positions.reported_offset_um
  bool refit;                // refit.json there with a Gaussian
  enum class Profile { None, Banded, Unbanded } profile;
  std::string positionLabel;
  std::string amplitudeLabel;
  // Series each panel must draw and list, and must not; the clipped points
  // are the data's to decide.
  std::map<std::string, std::set<std::string>> drawn;
  std::map<std::string, std::set<std::string>> notDrawn = {};
};

// The label of a panel's axis, and the panels in the order drawn.
std::string axisLabel(const SvgReading& svg, const std::string& panel, const std::string& axis) {
  for (const SvgElement& e : elementsOf(svg, panel, "axis-label")) {
    if (std::find(e.groupClasses.begin(), e.groupClasses.end(), axis) != e.groupClasses.end()) return e.text;
  }
  return "(none)";
}

std::vector<std::string> panelsOf(const SvgReading& svg) {
  std::vector<std::string> ids;
  for (const SvgElement& e : svg.elements) {
    if (e.tag == "g" && e.attributes.count("class") && e.attributes.at("class") == "panel") ids.push_back(e.attributes.at("id"));
  }
  return ids;
}

const std::string PROGRAMS_X = "wgindex's x [µm]";
const std::string MEASUREMENTS = "position in the measurement [µm]";
const std::string ARBITRARY = "field amplitude [arbitrary units]";
const std::set<std::string> AMPLITUDE_DRAWN = {"measured", "smoothed", "fitted-range"};

class PictureOf : public ::testing::TestWithParam<Situation> {};

TEST_P(PictureOf, DrawsAndLabelsWhatTheRunDirectoryHoldsInOneCoordinate) {
  const Situation& c = GetParam();
  const auto dir = runInputs();
  if (!c.answers.empty()) writeFile(dir / "answers.txt", c.answers);
  const ProgramResult run = runProgram(dir, readFile(dir / "answers.txt"));
  ASSERT_EQ(run.status, 0) << run.err;
  writeFile(dir / "console.txt", run.out);
  const auto indy = numbersPerLine(readFile(dir / "indy.dat"));
  const auto echo = numbersPerLine(readFile(dir / "dfiel.dat"));
  if (!c.prepare.empty()) writeFile(dir / "prepare.json", c.prepare);
  if (c.profile != Situation::Profile::None) {
    writeFile(dir / "profile.csv", profileTable(indy, c.offset, c.profile == Situation::Profile::Banded));
  }
  // A profile.csv is a refit's: without a Gaussian, that refit found none.
  if (c.refit || c.profile != Situation::Profile::None) {
    writeRefit(dir, c.refit ? REFIT_MEMBERS : NO_REFIT_MEMBERS);
  }
  const ProgramResult r = plot(dir, c.log ? std::vector<std::string>{"--log", "console.txt"} : std::vector<std::string>{});
  ASSERT_EQ(r.status, 0) << r.err;
  const SvgReading svg = readSvg(readFile(dir / "profile.svg"));
  ASSERT_TRUE(svg.wellFormed) << svg.error;

  std::vector<std::string> panels = {"amplitude-panel", "index-panel"};
  if (c.profile != Situation::Profile::None) panels.push_back("profile-panel");
  EXPECT_EQ(panelsOf(svg), panels);
  EXPECT_EQ(r.out, "wrote ./profile.svg (" + std::to_string(panels.size()) + " panels)\n");
  EXPECT_EQ(axisLabel(svg, "amplitude-panel", "y-axis"), c.amplitudeLabel);
  for (const std::string& panel : panels) {
    SCOPED_TRACE(panel);
    EXPECT_EQ(axisLabel(svg, panel, "x-axis"), c.positionLabel);
    const std::set<std::string> drawn = drawnSeries(svg, panel);
    EXPECT_EQ(legendSeries(svg, panel), drawn);
    for (const std::string& series : c.drawn.at(panel)) EXPECT_TRUE(drawn.count(series)) << series;
    if (c.notDrawn.count(panel)) {
      for (const std::string& series : c.notDrawn.at(panel)) EXPECT_FALSE(drawn.count(series)) << series;
    }
  }

  // The range's points on the grid, in u: indy.dat's positions but those
  // past the grid (0.0), plus the offset.
  std::vector<std::size_t> onGrid;
  for (std::size_t j = 0; j < indy.size(); ++j) {
    if (indy[j][0] != 0.0) onGrid.push_back(j);
  }
  const double from = indy[onGrid.front()][0] + c.offset;
  const double to = indy[onGrid.back()][0] + c.offset;

  // Panel one: the samples at their u; the fitted range from its first to its
  // last point on the grid; the smoothed amplitude within it, since the grid
  // is five times finer than the samples, so within the samples' span.
  const AxisMap amplitudeX = axisMap(svg, "amplitude-panel", "x-axis");
  const std::vector<SvgElement> dots = elementsOf(svg, "amplitude-panel", "measured");
  ASSERT_EQ(dots.size(), echo.size());
  for (std::size_t i = 0; i < echo.size(); ++i) {
    EXPECT_NEAR(std::stod(dots[i].attributes.at("cx")), amplitudeX(echo[i][0] + c.offset), WRITTEN_PIXEL) << i;
  }
  const SvgElement range = elementsOf(svg, "amplitude-panel", "fitted-range").at(0);
  EXPECT_NEAR(std::stod(range.attributes.at("x")), amplitudeX(from), WRITTEN_PIXEL);
  EXPECT_NEAR(std::stod(range.attributes.at("x")) + std::stod(range.attributes.at("width")), amplitudeX(to),
              2 * WRITTEN_PIXEL);
  for (const SvgElement& piece : elementsOf(svg, "amplitude-panel", "smoothed")) {
    for (const auto& [px, py] : polylinePoints(piece)) {
      EXPECT_GE(px, amplitudeX(from) - WRITTEN_PIXEL);
      EXPECT_LE(px, amplitudeX(to) + WRITTEN_PIXEL);
      // The samples span 0.2 to 24 um (120 at 0.2 um), and the grid within.
      EXPECT_GE(px, amplitudeX(0.2 + c.offset));
      EXPECT_LE(px, amplitudeX(24.0 + c.offset));
    }
  }

  // Panel two: the program's fit and the refit at the range's points on the
  // grid, in u; the refit's centre is in wgindex's x.
  const AxisMap indexX = axisMap(svg, "index-panel", "x-axis");
  const AxisMap indexY = axisMap(svg, "index-panel", "y-axis");
  const auto model = polylinePoints(elementsOf(svg, "index-panel", "model").at(0));
  ASSERT_EQ(model.size(), onGrid.size());
  for (std::size_t k = 0; k < onGrid.size(); ++k) {
    const std::vector<double>& record = indy[onGrid[k]];
    EXPECT_NEAR(model[k].first, indexX(record[0] + c.offset), WRITTEN_PIXEL);
    EXPECT_NEAR(model[k].second, indexY(record[2]), WRITTEN_PIXEL);
  }
  if (c.refit) {
    const auto refit = polylinePoints(elementsOf(svg, "index-panel", "refit").at(0));
    ASSERT_EQ(refit.size(), onGrid.size());
    for (std::size_t k = 0; k < onGrid.size(); ++k) {
      EXPECT_NEAR(refit[k].first, indexX(indy[onGrid[k]][0] + c.offset), WRITTEN_PIXEL);
      EXPECT_NEAR(refit[k].second, indexY(refitAt(indy[onGrid[k]][0])), WRITTEN_PIXEL);
    }
  }
  const std::vector<SvgElement> notes = elementsOf(svg, "index-panel", "notes");
  const std::size_t past = indy.size() - onGrid.size();
  if (past == 0) {
    EXPECT_TRUE(notes.empty());
  } else {
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].text, std::to_string(past) +
                                 " points of the range past the smoothing's grid (indy.dat's position 0.0), drawn "
                                 "nowhere");
  }

  // Panel three: the trusted rows, the middle half, at their x_um.
  if (c.profile != Situation::Profile::None) {
    const AxisMap profileX = axisMap(svg, "profile-panel", "x-axis");
    const auto line = polylinePoints(elementsOf(svg, "profile-panel", "index-line").at(0));
    ASSERT_EQ(line.size(), 3 * indy.size() / 4 - indy.size() / 4);
    for (std::size_t k = 0; k < line.size(); ++k) {
      EXPECT_NEAR(line[k].first, profileX(indy[indy.size() / 4 + k][0] + c.offset), WRITTEN_PIXEL);
    }
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Situations, PictureOf,
    ::testing::Values(
        Situation{"ARunWithItsConsole", true, "", "", 0.0, false, Situation::Profile::None, PROGRAMS_X, ARBITRARY,
                  {{"amplitude-panel", AMPLITUDE_DRAWN}, {"index-panel", {"reconstructed", "model"}}},
                  {{"index-panel", {"refit"}}}},
        // splin.dat's rows hold the grid's first 120 points, to 5 um: nothing
        // of the range, which starts at 10.2 um.
        Situation{"ARunWithoutItsConsole", false, "", "", 0.0, false, Situation::Profile::None, PROGRAMS_X, ARBITRARY,
                  {{"amplitude-panel", {"measured", "fitted-range"}}, {"index-panel", {"reconstructed", "model"}}},
                  {{"amplitude-panel", {"smoothed"}}, {"index-panel", {"refit"}}}},
        Situation{"ARefittedRun", true, "", "", 0.0, true, Situation::Profile::None, PROGRAMS_X, ARBITRARY,
                  {{"amplitude-panel", AMPLITUDE_DRAWN}, {"index-panel", {"reconstructed", "model", "refit"}}}},
        // A camera's counts read as intensities: their square roots.
        Situation{"APreparedCameraRunWithItsBand", true, "", prepareRecord("tiff", 5.0), 5.0, true,
                  Situation::Profile::Banded, MEASUREMENTS, "field amplitude [√counts]",
                  {{"amplitude-panel", AMPLITUDE_DRAWN},
                   {"index-panel", {"reconstructed", "model", "refit"}},
                   {"profile-panel", {"index-line", "band", "untrusted"}}}},
        // A table's samples have the table's own units; without n_sigma no
        // band is drawn, nor listed.
        Situation{"APreparedTableRunFromTheSurfaceWithoutABand", true, "", prepareRecord("table", -3.5, "2.0"), -3.5,
                  false, Situation::Profile::Unbanded, "position in the measurement, from the surface [µm]", ARBITRARY,
                  {{"amplitude-panel", AMPLITUDE_DRAWN},
                   {"index-panel", {"reconstructed", "model"}},
                   {"profile-panel", {"index-line", "untrusted"}}},
                  {{"profile-panel", {"band"}}}},
        // The grid has about 594 points: 450 to 600 reaches past its end.
        Situation{"ARangePastTheGrid", true, "1\n0.002\n0.04\n450\n600\n0\n", "", 0.0, false, Situation::Profile::None,
                  PROGRAMS_X, ARBITRARY,
                  {{"amplitude-panel", AMPLITUDE_DRAWN}, {"index-panel", {"reconstructed", "model"}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A profile.csv in another coordinate than the other panels', and a
// prepare.json that cannot be this run's, are refused; nothing is drawn.
TEST(PlotCommand, RefusesARecordOfAnotherRunOrCoordinate) {
  const auto dir = programRun();
  const auto indy = numbersPerLine(readFile(dir / "indy.dat"));
  const struct {
    const char* name;
    std::string prepare;  // prepare.json, when not empty
    bool xdat;
    std::string message;
  } cases[] = {
      {"a profile shifted without its prepare.json", "", true,
       "profile.csv line 2: x_um is not the x of indy.dat line 1 plus the offset 0 um (prepare.json's, 0 without it): "
       "the table is not this run's, or not in its coordinate"},
      {"a prepare.json of another count", std::string(prepareRecord("tiff", 5.0)).replace(
                                              prepareRecord("tiff", 5.0).find("120"), 3, "121"),
       true, "prepare.json: records a run of 121 samples at 0.2 um, but xdat holds 120 at 0.2 um: it is not this run's record"},
      {"a prepare.json without xdat", prepareRecord("tiff", 5.0), false,
       "prepare.json is there but xdat is not: the record cannot be checked to be this run's"},
  };
  writeFile(dir / "profile.csv", profileTable(indy, 5.0));
  writeRefit(dir, NO_REFIT_MEMBERS);
  const std::string xdat = readFile(dir / "xdat");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / "prepare.json");
    if (!c.prepare.empty()) writeFile(dir / "prepare.json", c.prepare);
    if (c.xdat) {
      writeFile(dir / "xdat", xdat);
    } else {
      std::filesystem::remove(dir / "xdat");
    }
    const ProgramResult r = plot(dir, {"--log", "console.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "wgindex-plot: " + c.message + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir / "profile.svg"));
  }
  std::filesystem::remove_all(dir);
}

// The hash as the messages write it: 16 lower-case hex digits.
std::string hex(std::uint64_t hash) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// refit.json and the profile.csv it wrote belong to the indy.dat and console
// capture that refit read. Records of other files, or without what would
// show it, are refused, naming the file and what does not match; nothing is
// drawn. Fresh ones are drawn, also those of a refit without the console
// capture, and with the same capture under another name.
TEST(PlotCommand, RefusesARefitOrAProfileTableMadeFromOtherFiles) {
  const auto dir = programRun();
  const auto indy = numbersPerLine(readFile(dir / "indy.dat"));
  const std::string table = profileTable(indy, 0.0);
  writeFile(dir / "profile.csv", table);
  writeFile(dir / "copy of console.txt", readFile(dir / "console.txt"));
  const runfiles::RefitFiles fresh = refitFilesOf(dir);
  const auto size = [&dir](const char* file) { return std::to_string(std::filesystem::file_size(dir / file)); };
  const auto made = [&fresh](const std::function<void(runfiles::RefitFiles&)>& change) {
    runfiles::RefitFiles files = fresh;
    change(files);
    return refitRecord(NO_REFIT_MEMBERS, files);
  };
  const std::string again = ": run wgindex-refit again";
  const std::vector<std::string> log = {"--log", "console.txt"};
  const struct {
    const char* name;
    std::string refit;    // refit.json, when not empty
    std::string profile;  // profile.csv
    std::vector<std::string> arguments;
    std::string message;  // empty: drawn
  } cases[] = {
      {"fresh records", made([](auto&) {}), table, log, ""},
      {"fresh records, the capture not given", made([](auto&) {}), table, {}, ""},
      {"fresh records, the same capture under another name", made([](auto&) {}), table,
       {"--log", "copy of console.txt"}, ""},
      {"a refit without the capture", made([](auto& f) { f.console.reset(); }), table, log, ""},
      {"a refit of an indy.dat of another size", made([](auto& f) { f.indexProfile.bytes += 50; }), table, log,
       "refit.json was made from an indy.dat of " + std::to_string(std::stoull(size("indy.dat")) + 50) +
           " bytes; this one holds " + size("indy.dat") + again},
      {"a refit of other bytes of the same size", made([](auto& f) { f.indexProfile.hash ^= 1; }), table, log,
       "refit.json was made from an indy.dat of " + size("indy.dat") + " bytes with the FNV-1a hash " +
           hex(fresh.indexProfile.hash ^ 1) + "; this one has the hash " + hex(fresh.indexProfile.hash) + again},
      {"a refit of another capture", made([](auto& f) { f.console->print.bytes -= 7; }), table, log,
       "refit.json was made from a console capture (console.txt) of " +
           std::to_string(std::stoull(size("console.txt")) - 7) + " bytes; console.txt holds " + size("console.txt") +
           again},
      {"a profile.csv replaced after the refit", made([](auto&) {}), profileTable(indy, 0.0, false), log,
       "refit.json wrote a profile.csv of " + size("profile.csv") + " bytes; this one holds " +
           std::to_string(profileTable(indy, 0.0, false).size()) + again},
      {"a profile.csv of an earlier refit, the last without the capture",
       made([](auto& f) { f.console.reset(), f.profileTable.reset(); }), table, log,
       "refit.json records no profile.csv: this one is of an earlier refit; run wgindex-refit again, with the "
       "console capture"},
      {"a profile.csv without its refit.json", "", table, log,
       "profile.csv is there but refit.json is not: the table cannot be checked to be this run's"},
      {"a refit.json from before fingerprints", "{\n" + std::string(REFIT_MEMBERS) + "\n}\n", table, log,
       "refit.json records no fingerprint of the files it was made from (it was written before refit records held "
       "them)" + again},
      {"a refit.json whose fingerprint is not one",
       std::regex_replace(made([](auto&) {}), std::regex("\"bytes\": [0-9]+"), "\"bytes\": -1",
                          std::regex_constants::format_first_only),
       table, log,
       "refit.json: made_from.index_profile is not a fingerprint (bytes, and fnv1a64 of 16 hex digits)"},
      {"a refit.json of a later format",
       std::regex_replace(made([](auto&) {}), std::regex("refit.json 2.0"), "refit.json 3.0"), table, log,
       "refit.json: format version 3.0 is not one this build reads (refit.json versions 1 to 2): it was written by "
       "another version of wgindex's tools"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / "refit.json");
    std::filesystem::remove(dir / "profile.svg");
    if (!c.refit.empty()) writeFile(dir / "refit.json", c.refit);
    writeFile(dir / "profile.csv", c.profile);
    const ProgramResult r = plot(dir, c.arguments);
    if (c.message.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(std::filesystem::exists(dir / "profile.svg"));
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "wgindex-plot: " + c.message + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "profile.svg"));
  }

  // A run of the program after the refit leaves its records stale: here a
  // range one point shorter.
  writeFile(dir / "refit.json", made([](auto&) {}));
  writeFile(dir / "profile.csv", table);
  const std::string before = size("indy.dat");
  writeFile(dir / "answers.txt", "1\n0.002\n0.04\n250\n349\n0\n");
  const ProgramResult rerun = runProgram(dir, readFile(dir / "answers.txt"));
  ASSERT_EQ(rerun.status, 0) << rerun.err;
  writeFile(dir / "console.txt", rerun.out);
  const ProgramResult r = plot(dir, log);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "wgindex-plot: refit.json was made from an indy.dat of " + before + " bytes; this one holds " +
                       size("indy.dat") + again + "\n");
  std::filesystem::remove_all(dir);
}

TEST(PlotCommand, DrawsARunWrittenInFreeFormsAsThePlainRun) {
  const auto plain = runInputs();
  const auto fancy = makeScratchDirectory();
  writeInFreeForms(plain, fancy);
  // Guards the test itself: if both files had the same text, equal pictures would prove nothing.
  ASSERT_NE(readFile(fancy / "dfield.dat"), readFile(plain / "dfield.dat"));
  std::vector<ProgramResult> plotted;
  for (const auto& dir : {plain, fancy}) {
    // Has to come before the plot, which reads the records and the console.txt of the run.
    runAsTheOperator(dir);
    plotted.push_back(plot(dir, {"--log", "console.txt"}));
    ASSERT_EQ(plotted.back().status, 0) << plotted.back().err;
  }
  EXPECT_EQ(plotted[1].out, plotted[0].out);
  // Compared character by character, so nothing that depends on the form of the input, or on the
  // directory, may find its way into the picture.
  EXPECT_EQ(readFile(fancy / "profile.svg"), readFile(plain / "profile.svg"));
  std::filesystem::remove_all(plain);
  std::filesystem::remove_all(fancy);
}

TEST(PlotCommand, ExplainsItself) {
  const ProgramResult r = plot(makeScratchDirectory(), {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: wgindex-plot [DIR] [--log FILE]", 0), 0u);
}

// A wrong command line and the complaint it should bring. The name becomes part of the test's
// name, so it may hold only letters and digits.
struct Usage {
  const char* name;
  std::vector<std::string> arguments;
  std::string message;
};

class BadUsage : public ::testing::TestWithParam<Usage> {};

TEST_P(BadUsage, EndsWithStatusTwoAndNamesTheArgument) {
  // There is no run in the directory either, so status 2 also shows that the arguments are judged
  // before any record is read.
  const ProgramResult r = plot(makeScratchDirectory(), GetParam().arguments);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "wgindex-plot: " + GetParam().message + "\nTry 'wgindex-plot --help'.\n");
}

INSTANTIATE_TEST_SUITE_P(Arguments, BadUsage,
                         ::testing::Values(Usage{"UnknownOption", {"--svg"}, "unknown option '--svg'"},
                                           Usage{"FileNameEmpty", {"--log", ""}, "--log needs a file name, not ''"},
                                           Usage{"OptionTwice", {"--log", "a", "--log", "b"}, "--log is given twice"},
                                           Usage{"SecondDirectory", {"here", "there"}, "unexpected argument 'there'"},
                                           Usage{"DirectoryBareAndOld", {"here", "--dir", "there"}, "DIR is given twice"}),
                         [](const auto& info) { return std::string(info.param.name); });

// One file of a good run to damage and the message that should follow. Since empty contents stand
// for removal, a file that exists but is empty cannot be a case here.
struct BrokenRun {
  const char* name;
  std::string file;  // replaced by `contents`, or removed when empty
  std::string contents;
  std::string message;
};

class BrokenRecords : public ::testing::TestWithParam<BrokenRun> {};

TEST_P(BrokenRecords, EndWithStatusOneAndAClearMessage) {
  const BrokenRun& c = GetParam();
  // Each case damages a fresh run, so that its one broken file is the only possible cause of the
  // message.
  const auto dir = programRun();
  if (c.contents.empty()) {
    std::filesystem::remove(dir / c.file);
  } else {
    writeFile(dir / c.file, c.contents);
  }
  const ProgramResult r = plot(dir, {"--log", "console.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "wgindex-plot: " + c.message + "\n");
  // A failed plot must not leave a picture behind that could be taken for the run's.
  EXPECT_FALSE(std::filesystem::exists(dir / "profile.svg"));
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenRecords,
    ::testing::Values(
        BrokenRun{"MissingEcho", "dfiel.dat", "", "cannot read dfiel.dat: No such file or directory"},
        BrokenRun{"MissingTable", "splin.dat", "", "cannot read splin.dat: No such file or directory"},
        BrokenRun{"MissingIndex", "indy.dat", "", "cannot read indy.dat: No such file or directory"},
        BrokenRun{"TableOfAnotherRun", "splin.dat",
                  "     .200000     .080255     .084966     .006441     .007219\r\n",
                  "splin.dat has 1 rows and dfiel.dat 120 samples: they are not from the same run"},
        BrokenRun{"IndexCutShort", "indy.dat", "       30.500080    0.000000E+00\r\n",
                  "indy.dat line 1: expected 3 numbers (position, index difference and model), found '       "
                  "30.500080    0.000000E+00'"},
        BrokenRun{"ConsoleOfNoRun", "console.txt", "Stop - Program terminated.\r\n",
                  "console.txt: no range question ('give the limit of the range to be fitted,nn1<nn2'): not the "
                  "console output of a run"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wgindex::plot
