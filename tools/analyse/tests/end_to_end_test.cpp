// From a camera image with a known truth to n(x) and its band: wgindex-synth
// draws the frame, wgindex-analyse prepares it, runs the program, refits and
// calibrates; profile.csv must hold the true profile within its band over the
// trusted points. And the average of a band of lines is as accurate as the
// square root of their number says.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "runfiles/profile_table.hpp"
#include "tests/support/run_program.hpp"
#include "tools/analyse/tests/image_truth.hpp"
#include "tools/prepare/prepare_line.hpp"

namespace wgindex::analyse {
namespace {

namespace fs = std::filesystem;
using testing::ImageTruth;
using testing::readImageTruth;
using wgindex::testing::ProgramResult;
using wgindex::testing::readFile;
using wgindex::testing::runCommand;

struct Guide {
  const char* name;
  std::vector<std::string> synth;    // after DIR
  std::vector<std::string> prepare;  // after SOURCE DIR
  std::string image;
  bool surface = false;
};

void PrintTo(const Guide& g, std::ostream* out) { *out << g.name; }

// The true index where profile.csv's x says, in the guide's own coordinate
// (prepare's surface, when given, is the guide's x = 0).
double trueIndex(const ImageTruth& t, bool surface, double x) {
  if (surface && x < 0.0) return 1.0;
  const double z = (x - t.number("centre_um")) / t.number("width_um");
  return t.number("n_sub") + t.number("dn") * std::exp(-z * z);
}

// The band is the root-mean-square miss of 20 copies, itself uncertain by
// about 1/sqrt(2 * 20) = 16 %; the trusted stretch holds some 10 to 20
// independent stretches of the smoothing's reach, and the largest of 20
// normal deviates passes 3 in a fifth of such runs but 3.5 in one in twenty
// (and 3.5 at a band 16 % too narrow is 4 at the right one, one in 800).
constexpr double BAND_MULTIPLE = 3.5;
constexpr int COPIES = 20;

class EndToEnd : public ::testing::TestWithParam<Guide> {};

TEST_P(EndToEnd, PutsTheTrueProfileWithinItsBandAtEveryTrustedPoint) {
  const Guide& g = GetParam();
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  std::vector<std::string> synth{WGINDEX_SYNTH_PROGRAM, (dir / "frame").string(), "--image", g.image};
  synth.insert(synth.end(), g.synth.begin(), g.synth.end());
  const ProgramResult drawn = runCommand(dir, "", synth);
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  const ImageTruth truth = readImageTruth(dir / "frame" / "truth.txt");

  std::vector<std::string> analyse{WGINDEX_ANALYSE_PROGRAM, (dir / "frame" / g.image).string(), "run"};
  analyse.insert(analyse.end(), g.prepare.begin(), g.prepare.end());
  analyse.insert(analyse.end(), {"--neff", truth.values.at("neff"), "--copies", std::to_string(COPIES)});
  const ProgramResult r = runCommand(dir, "", analyse);
  ASSERT_EQ(r.status, 0) << r.err;

  const std::vector<runfiles::ProfileRow> rows = runfiles::readProfileTable(readFile(dir / "run" / "profile.csv"), "profile.csv");
  int trusted = 0;
  double first = INFINITY, last = -INFINITY, largest = 0.0;
  for (const runfiles::ProfileRow& row : rows) {
    if (!row.trusted) continue;
    ++trusted;
    first = std::min(first, row.x);
    last = std::max(last, row.x);
    ASSERT_TRUE(row.n && row.nSigma) << "x = " << row.x;
    largest = std::max(largest, std::abs(*row.n - trueIndex(truth, g.surface, row.x)) / *row.nSigma);
    EXPECT_LE(std::abs(*row.n - trueIndex(truth, g.surface, row.x)), BAND_MULTIPLE * *row.nSigma)
        << "x = " << row.x << ": n " << *row.n << ", truth " << trueIndex(truth, g.surface, row.x) << ", band "
        << *row.nSigma;
  }
  std::printf("%s: %d trusted points from %g to %g um, the largest miss %.2f n_sigma\n", g.name, trusted, first, last,
              largest);
  // The trusted points reach over half the guide's width at least (where the
  // mode's amplitude is a tenth of its peak or more), and across the peak of
  // a buried one (a surface guide's lies at the surface, which the
  // smoothing's free end keeps the range off).
  EXPECT_GT(trusted, 50);
  EXPECT_GT(last - first, 0.5 * truth.number("width_um"));
  if (!g.surface) {
    EXPECT_LT(first, truth.number("centre_um"));
    EXPECT_GT(last, truth.number("centre_um"));
  }
  fs::remove_all(dir);
}

// Buried: the crystal guide of examples/buried-crystal. Under air: the glass
// guide of examples/surface-glass, its index highest at the surface, with 30
// pixels of air above it in the frame.
INSTANTIATE_TEST_SUITE_P(
    Guides, EndToEnd,
    ::testing::Values(
        Guide{"BuriedCrystalTiff",
              {"--lambda", "0.633", "--nsub", "2.2", "--dn", "0.01", "--width", "5", "--centre", "30", "--dx", "0.2",
               "--npts", "300", "--lines", "200", "--noise", "0.02", "--seed", "3"},
              {"--lambda", "0.633", "--nsub", "2.2", "--pixel", "0.2"},
              "frame.tif"},
        Guide{"SurfaceGlassPng",
              {"--surface", "--lambda", "1.55", "--nsub", "1.5", "--dn", "0.01", "--width", "4", "--centre", "0",
               "--dx", "0.2", "--npts", "300", "--first-x", "-6", "--lines", "200", "--noise", "0.02", "--seed",
               "3"},
              {"--lambda", "1.55", "--nsub", "1.5", "--pixel", "0.2", "--surface", "6", "--surface-guide"},
              "frame.png",
              true}),
    [](const auto& info) { return std::string(info.param.name); });

// 2 % pixel noise: one line's samples scatter about the truth by 2 % of the
// peak, the average of 50 lines by 2 % / sqrt(50) = 0.28 %. Measured where
// the mode is bright enough (above 5 noise levels of the line) that no sample
// was held at zero, over some 130 samples (50 lines) or 90 (one line): an RMS
// over n samples is uncertain by 1/sqrt(2n), 6 to 7.5 %, and the tolerance of
// 20 % is three of those.
constexpr double PIXEL_NOISE = 0.02;
constexpr double RMS_TOLERANCE = 0.20;

struct Accuracy {
  double rms = 0.0;  // of the samples' miss of the truth, over the peak
  int samples = 0;
  prepare::NoiseFacts noise;
};

Accuracy accuracyOfBand(const fs::path& image, const ImageTruth& truth, int32_t lines) {
  prepare::PrepareOptions o;
  o.source = image;
  o.pixelPitch = truth.number("pixel_pitch_um");
  o.bandLines = lines;
  const prepare::PreparedLine line = prepare::prepareLine(o);
  const prepare::PositionFacts& p = line.record.positions;
  EXPECT_EQ(p.binFactor, 1);
  const double peak = truth.number("peak_counts");
  const double floor = 5.0 * PIXEL_NOISE * peak / std::sqrt(static_cast<double>(lines));
  Accuracy a;
  double squares = 0.0;
  for (std::size_t i = 0; i < line.samples.size(); ++i) {
    const double light = truth.pixels.at(static_cast<std::size_t>(p.cropFirst) + i).light;
    if (light < floor) continue;
    squares += std::pow(line.samples[i] - light, 2);
    ++a.samples;
  }
  a.rms = std::sqrt(squares / a.samples) / peak;
  a.noise = line.record.noise;
  return a;
}

TEST(BandOfLines, OfFiftyAtTwoPerCentNoiseIsAsAccurateAsTheSquareRootSays) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  const ProgramResult drawn =
      runCommand(dir, "", {WGINDEX_SYNTH_PROGRAM, dir.string(), "--image", "frame.tif", "--lambda", "0.633", "--nsub",
                           "2.2", "--dn", "0.01", "--width", "5", "--centre", "30", "--dx", "0.05", "--npts", "1200",
                           "--lines", "200", "--noise", "0.02", "--seed", "7"});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  const ImageTruth truth = readImageTruth(dir / "truth.txt");
  const double peak = truth.number("peak_counts");

  const Accuracy one = accuracyOfBand(dir / "frame.tif", truth, 1);
  const Accuracy fifty = accuracyOfBand(dir / "frame.tif", truth, 50);
  std::printf("one line: %.3f %% of the peak over %d samples; 50 lines: %.3f %% over %d (the tails' estimate %.3f %%)\n",
              100.0 * one.rms, one.samples, 100.0 * fifty.rms, fifty.samples, 100.0 * fifty.noise.averaged / peak);
  EXPECT_NEAR(one.rms, PIXEL_NOISE, RMS_TOLERANCE * PIXEL_NOISE) << one.samples << " samples";
  EXPECT_NEAR(fifty.rms, PIXEL_NOISE / std::sqrt(50.0), RMS_TOLERANCE * PIXEL_NOISE / std::sqrt(50.0))
      << fifty.samples << " samples";
  // The tool's own estimates from the tails, before and after averaging.
  EXPECT_NEAR(fifty.noise.oneLine / peak, PIXEL_NOISE, RMS_TOLERANCE * PIXEL_NOISE);
  EXPECT_NEAR(fifty.noise.averaged / peak, PIXEL_NOISE / std::sqrt(50.0), RMS_TOLERANCE * PIXEL_NOISE / std::sqrt(50.0));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace wgindex::analyse
