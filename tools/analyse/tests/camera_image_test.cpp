// wgindex-synth's camera images, read back through wgindex-prepare's reader:
// every pixel is the dark level plus the truth's light under the envelope,
// rounded and held within the range, and truth.txt says where the mode is and
// how many pixels saturated. With a camera's realism, the frame holds what
// frame_truth.txt says: a tilted stripe's geometry, the background, the hot
// pixels, and noise of the stated size at every pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"
#include "tools/analyse/tests/image_truth.hpp"
#include "tools/prepare/image_reader.hpp"
#include "tools/synth/frame_truth.hpp"

namespace wgindex::analyse {
namespace {

namespace fs = std::filesystem;
using testing::ImageTruth;
using testing::readImageTruth;

// One case of the parameterised test: the options handed to wgindex-synth and what the frame read
// back must then look like.
struct Frame {
  const char* name;
  std::vector<std::string> options;  // beyond the guide's
  prepare::SourceKind kind;
  // When true, x runs across the guide and the frame is 120 wide and 9 high; otherwise y does and
  // the two are swapped.
  bool vertical;
  int32_t bits;
  // The share of the light lost at the first and last lines: 0.3 leaves 70 % there and all of it
  // on the middle line.
  double envelope;
};

// GoogleTest finds this overload through Frame's namespace and prints the name instead of the
// object's bytes.
void PrintTo(const Frame& f, std::ostream* out) { *out << f.name; }

// 120 pixels of 0.2 um make 24 um with the centre halfway. The odd number of lines gives the
// envelope a middle line, number 4.
const std::vector<std::string> GUIDE = {"--lambda", "0.633", "--nsub", "2.2", "--dn",   "0.01", "--width", "5",
                                        "--centre", "12",    "--dx",   "0.2", "--npts", "120",  "--lines", "9"};

class NoiselessFrames : public ::testing::TestWithParam<Frame> {};

TEST_P(NoiselessFrames, HoldTheDarkLevelAndTheTruthsLightAtEveryPixel) {
  const Frame& f = GetParam();
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  std::vector<std::string> argv{WGINDEX_SYNTH_PROGRAM, dir.string()};
  argv.insert(argv.end(), GUIDE.begin(), GUIDE.end());
  argv.insert(argv.end(), f.options.begin(), f.options.end());
  const wgindex::testing::ProgramResult r = wgindex::testing::runCommand(dir, "", argv);
  ASSERT_EQ(r.status, 0) << r.err;
  const ImageTruth truth = readImageTruth(dir / "truth.txt");
  // The file name is taken from truth.txt, which checks that entry as well.
  const fs::path file = dir / truth.values.at("image");

  const auto reader = prepare::openImage(file, f.kind, false);
  const prepare::ImageLayout& layout = reader->layout();
  EXPECT_EQ(layout.width, f.vertical ? 120 : 9);
  EXPECT_EQ(layout.height, f.vertical ? 9 : 120);
  EXPECT_EQ(layout.bitsPerSample, f.bits);
  EXPECT_EQ(layout.colour, prepare::Colour::Gray);
  const double dark = truth.number("dark_counts");
  const double top = f.bits == 8 ? 255.0 : 65535.0;
  for (int32_t y = 0; y < layout.height; ++y) {
    const std::span<const uint16_t> row = reader->row(y);
    for (int32_t x = 0; x < layout.width; ++x) {
      const int32_t across = f.vertical ? x : y, along = f.vertical ? y : x;
      const double u = (along - 4.0) / 4.0;  // the envelope's parabola over 9 lines
      // The truth table has one entry per pixel across the guide; at() throws if it is shorter
      // than the frame.
      const double light = truth.pixels.at(static_cast<std::size_t>(across)).light * (1.0 - f.envelope * u * u);
      // Exact equality works because the frames carry no noise. The sum is rounded first and then
      // held at the top: the case with --peak 70000 passes the 65535 of 16 bits, so there the
      // limit decides. ASSERT stops at the first wrong pixel instead of reporting up to 1080.
      ASSERT_EQ(row[static_cast<std::size_t>(x)], std::min(top, std::round(dark + light))) << x << ", " << y;
    }
  }
  // A symmetric guide's mode peaks at its centre: 12 um is pixel 60.
  EXPECT_NEAR(truth.number("mode_peak_pixel"), 60.0, 1e-3);
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Synth, NoiselessFrames,
    ::testing::Values(Frame{"Tiff16Horizontal", {"--image", "f.tif"}, prepare::SourceKind::Tiff, false, 16, 0.0},
                      Frame{"Png8VerticalWithEnvelope",
                            {"--image", "f.png", "--bits", "8", "--vertical", "--envelope", "0.3"},
                            prepare::SourceKind::Png, true, 8, 0.3},
                      Frame{"Tiff16Saturated",
                            {"--image", "f.tiff", "--peak", "70000", "--dark", "500"},
                            prepare::SourceKind::Tiff, false, 16, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaturatedFrame, CountsItsPixelsAtTheLevelInItsTruth) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  std::vector<std::string> argv{WGINDEX_SYNTH_PROGRAM, dir.string()};
  argv.insert(argv.end(), GUIDE.begin(), GUIDE.end());
  // The level of 40000 lies well inside the 16-bit range, so these pixels are held by the option
  // and not by the file format.
  argv.insert(argv.end(), {"--image", "f.png", "--saturation", "40000", "--noise", "0.01"});
  ASSERT_EQ(wgindex::testing::runCommand(dir, "", argv).status, 0);
  const ImageTruth truth = readImageTruth(dir / "truth.txt");
  const auto reader = prepare::openImage(dir / "f.png", prepare::SourceKind::Png, false);
  int64_t atLevel = 0;
  for (int32_t y = 0; y < reader->layout().height; ++y) {
    // Held pixels carry exactly the level's value, so counting equal values finds them even with
    // noise on the frame.
    for (const uint16_t v : reader->row(y)) atLevel += v == 40000 ? 1 : 0;
  }
  // Without this check, a frame with no saturated pixel and a truth of 0 would agree and prove
  // nothing.
  EXPECT_GT(atLevel, 0);
  EXPECT_EQ(truth.number("saturated_pixels"), static_cast<double>(atLevel));
  fs::remove_all(dir);
}

// Runs wgindex-synth into dir with the options and returns the frame as
// lines across the guide: lines[t][k], pixel k of line t (a horizontal stripe).
std::vector<std::vector<double>> synthFrame(const fs::path& dir, const std::vector<std::string>& options) {
  std::vector<std::string> argv{WGINDEX_SYNTH_PROGRAM, dir.string()};
  argv.insert(argv.end(), options.begin(), options.end());
  const wgindex::testing::ProgramResult r = wgindex::testing::runCommand(dir, "", argv);
  if (r.status != 0) throw std::runtime_error("wgindex-synth failed: " + r.err);
  const ImageTruth truth = readImageTruth(dir / "truth.txt");
  const auto reader = prepare::openImage(dir / truth.values.at("image"), prepare::SourceKind::Tiff, false);
  const prepare::ImageLayout& layout = reader->layout();
  std::vector<std::vector<double>> lines(static_cast<std::size_t>(layout.width),
                                         std::vector<double>(static_cast<std::size_t>(layout.height)));
  for (int32_t y = 0; y < layout.height; ++y) {
    const std::span<const uint16_t> row = reader->row(y);
    for (int32_t x = 0; x < layout.width; ++x) lines[x][y] = row[x];
  }
  return lines;
}

// A line's centroid and variance about it, in pixels, above the level.
std::pair<double, double> moments(const std::vector<double>& line, double level) {
  double sum = 0.0, first = 0.0, second = 0.0;
  for (std::size_t k = 0; k < line.size(); ++k) {
    const double w = line[k] - level;
    sum += w;
    first += w * static_cast<double>(k);
    second += w * static_cast<double>(k) * static_cast<double>(k);
  }
  const double centroid = first / sum;
  return {centroid, second / sum - centroid * centroid};
}

// The clean 5 um crystal guide in 0.1 um pixels (its mode 26 pixels wide at
// half maximum), 41 lines along it, a peak of 60000 counts.
const std::vector<std::string> FINE = {"--lambda", "0.633", "--nsub", "2.2",   "--dn",    "0.01",  "--width",
                                       "5",        "--centre", "20",  "--dx",  "0.1",     "--npts", "400",
                                       "--lines",  "41",       "--peak", "60000", "--dark", "1000", "--image",
                                       "f.tif"};

class TiltedStripe : public ::testing::TestWithParam<double> {};

// A stripe turned by the angle: each line crosses the mode's profile at
// distance p = (k - axis) cos(angle) from the axis, whose place moves by
// tan(angle) per line. So the centroids lie on a line of slope tan(angle)
// and each line's profile is the untilted one widened by 1 / cos(angle).
TEST_P(TiltedStripe, MovesItsAxisByTheTangentPerLineAndWidensItsLinesByTheSecant) {
  const double angle = GetParam() * std::acos(-1.0) / 180.0;
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  fs::create_directories(dir / "flat");
  fs::create_directories(dir / "tilted");
  const auto flat = synthFrame(dir / "flat", FINE);
  std::vector<std::string> options = FINE;
  options.insert(options.end(), {"--tilt", std::to_string(GetParam())});
  const auto tilted = synthFrame(dir / "tilted", options);
  const double flatVariance = moments(flat[20], 1000.0).second;
  // The least-squares slope of the centroids over the lines, t - 20 from -20 to 20.
  double slope = 0.0, norm = 0.0;
  for (std::size_t t = 0; t < tilted.size(); ++t) {
    const auto [centroid, variance] = moments(tilted[t], 1000.0);
    slope += (static_cast<double>(t) - 20.0) * centroid;
    norm += (static_cast<double>(t) - 20.0) * (static_cast<double>(t) - 20.0);
    // Rounding to whole counts moves a variance of 130 pixels^2 by far less
    // than the 1e-3 of it allowed; the 2.5 degree case's widening is 1.9e-3.
    EXPECT_NEAR(variance / flatVariance, 1.0 / (std::cos(angle) * std::cos(angle)), 1e-3) << "line " << t;
  }
  // Rounding moves a centroid by about 0.3 counts over the mode's 1.6e6:
  // 1e-4 of a pixel per line is far beyond it.
  EXPECT_NEAR(slope / norm, std::tan(angle), 1e-4);
  const synth::FrameTruth truth = synth::readFrameTruth(dir / "tilted" / "frame_truth.txt");
  EXPECT_NEAR(truth.axisShiftPerLine, std::tan(angle), 1e-12);
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Synth, TiltedStripe, ::testing::Values(2.5, -30.0),
                         [](const auto& info) { return info.param > 0 ? std::string("Plus2p5") : "Minus30"; });

// A noiseless 12-bit frame in a 16-bit file with everything a camera adds
// but noise: on the truth line each pixel is its background and light,
// rounded and held at the camera's top; the hot pixels are where and what
// the truth says, none inside --hot-clear, two at the top.
TEST(RealisticFrame, HoldsItsFrameTruthsBackgroundLightAndHotPixels) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  std::vector<std::string> options = GUIDE;
  options.insert(options.end(), {"--image", "f.tif", "--camera-bits", "12", "--gradient", "0.05", "--tilt", "3",
                                 "--integrate", "--hot-pixels", "20", "--hot-top", "2", "--hot-clear", "8,16"});
  const auto lines = synthFrame(dir, options);
  const synth::FrameTruth truth = synth::readFrameTruth(dir / "frame_truth.txt");
  ASSERT_EQ(truth.hot.size(), 20u);
  int atTop = 0;
  for (const synth::HotPixel& h : truth.hot) {
    EXPECT_EQ(lines[h.along][h.across], h.level);
    const double x = 0.2 * h.across;
    EXPECT_TRUE(x < 8.0 || x > 16.0) << "hot pixel at " << x << " um";
    atTop += h.level == 4095.0 ? 1 : 0;
  }
  EXPECT_EQ(atTop, 2);
  const auto isHot = [&](int32_t k, int32_t t) {
    return std::any_of(truth.hot.begin(), truth.hot.end(), [&](const auto& h) { return h.across == k && h.along == t; });
  };
  for (const synth::FramePixelTruth& p : truth.pixels) {
    if (isHot(p.k, truth.truthLine)) continue;
    EXPECT_EQ(lines[truth.truthLine][p.k], std::min(4095.0, std::round(p.background + p.light))) << "pixel " << p.k;
  }
  for (const auto& line : lines) EXPECT_LE(*std::max_element(line.begin(), line.end()), 4095.0);
  fs::remove_all(dir);
}

// Read noise of 0.2 % and shot noise of 2 % of the peak at the peak: at each
// pixel across the guide the variance over 4000 lines is the truth's, from
// 78.6^2 counts^2 in the tails to 790^2 at the peak. An estimate from 4000
// draws scatters by sqrt(2 / 4000) = 2.2 %; 10 % is 4.5 of that.
TEST(ShotNoise, GivesEveryPixelTheVarianceItsTruthStates) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  const auto lines = synthFrame(dir, {"--lambda", "0.633", "--nsub", "2.2", "--dn", "0.01", "--width", "5", "--centre",
                                      "12.8", "--dx", "0.4", "--npts", "64", "--lines", "4000", "--noise", "0.002",
                                      "--shot", "0.02", "--image", "f.tif", "--seed", "5"});
  const synth::FrameTruth truth = synth::readFrameTruth(dir / "frame_truth.txt");
  ASSERT_EQ(truth.pixels.size(), 64u);
  for (const synth::FramePixelTruth& p : truth.pixels) {
    double sum = 0.0, squares = 0.0;
    for (const auto& line : lines) {
      const double d = line[p.k] - p.background - p.light;
      sum += d;
      squares += d * d;
    }
    const double n = static_cast<double>(lines.size());
    const double variance = (squares - sum * sum / n) / (n - 1.0);
    EXPECT_NEAR(variance / (p.sigmaOneLine * p.sigmaOneLine), 1.0, 0.1) << "pixel " << p.k;
  }
  EXPECT_NEAR(truth.sigmaPeakOneLine, std::sqrt(78.642 * 78.642 + 0.0004 * 39321.0 * 39321.0 + 1.0 / 12.0), 1e-2);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace wgindex::analyse
