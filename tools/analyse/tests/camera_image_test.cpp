// wgindex-synth's camera images, read back through wgindex-prepare's reader:
// every pixel is the dark level plus the truth's light under the envelope,
// rounded and held within the range, and truth.txt says where the mode is and
// how many pixels saturated.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"
#include "tools/analyse/tests/image_truth.hpp"
#include "tools/prepare/image_reader.hpp"

namespace wgindex::analyse {
namespace {

namespace fs = std::filesystem;
using testing::ImageTruth;
using testing::readImageTruth;

struct Frame {
  const char* name;
  std::vector<std::string> options;  // beyond the guide's
  prepare::SourceKind kind;
  bool vertical;
  int32_t bits;
  double envelope;
};

void PrintTo(const Frame& f, std::ostream* out) { *out << f.name; }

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
      const double light = truth.pixels.at(static_cast<std::size_t>(across)).light * (1.0 - f.envelope * u * u);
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

// The truth's light of a noiseless frame of GUIDE with the further options,
// over its sum (the mode's power, to the pixel sum's accuracy for a mode that
// has died out within the frame), and its neff.
struct Light {
  std::vector<double> share;
  ImageTruth truth;
};

Light lightOf(const fs::path& scratch, const std::string& name, const std::vector<std::string>& options) {
  const fs::path dir = scratch / name;
  std::vector<std::string> argv{WGINDEX_SYNTH_PROGRAM, dir.string(), "--image", "f.tif"};
  argv.insert(argv.end(), GUIDE.begin(), GUIDE.end());
  argv.insert(argv.end(), options.begin(), options.end());
  const wgindex::testing::ProgramResult r = wgindex::testing::runCommand(scratch, "", argv);
  EXPECT_EQ(r.status, 0) << r.err;
  Light l{{}, readImageTruth(dir / "truth.txt")};
  double sum = 0.0;
  for (const auto& p : l.truth.pixels) sum += p.light;
  for (const auto& p : l.truth.pixels) l.share.push_back(p.light / sum);
  return l;
}

TEST(MixedFrame, HoldsTheTwoModesLightInTheSharesOfTheirPower) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  const Light first = lightOf(dir, "first", {});
  const Light second = lightOf(dir, "second", {"--mode", "1"});
  const Light mixed = lightOf(dir, "mixed", {"--mode-mix", "0.25"});
  EXPECT_EQ(mixed.truth.values.at("second_neff"), second.truth.values.at("neff"));
  EXPECT_EQ(mixed.truth.values.at("neff"), first.truth.values.at("neff"));
  // A quarter of the power in mode 1, the rest in mode 0: the pixel sums
  // and the solver's integrals of one smooth mode agree to far better than
  // the 1e-6 of the light asked here.
  for (std::size_t k = 0; k < mixed.share.size(); ++k) {
    EXPECT_NEAR(mixed.share[k], 0.75 * first.share[k] + 0.25 * second.share[k], 1e-6) << "pixel " << k;
  }
  fs::remove_all(dir);
}

TEST(SaturatedFrame, CountsItsPixelsAtTheLevelInItsTruth) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  std::vector<std::string> argv{WGINDEX_SYNTH_PROGRAM, dir.string()};
  argv.insert(argv.end(), GUIDE.begin(), GUIDE.end());
  argv.insert(argv.end(), {"--image", "f.png", "--saturation", "40000", "--noise", "0.01"});
  ASSERT_EQ(wgindex::testing::runCommand(dir, "", argv).status, 0);
  const ImageTruth truth = readImageTruth(dir / "truth.txt");
  const auto reader = prepare::openImage(dir / "f.png", prepare::SourceKind::Png, false);
  int64_t atLevel = 0;
  for (int32_t y = 0; y < reader->layout().height; ++y) {
    for (const uint16_t v : reader->row(y)) atLevel += v == 40000 ? 1 : 0;
  }
  EXPECT_GT(atLevel, 0);
  EXPECT_EQ(truth.number("saturated_pixels"), static_cast<double>(atLevel));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace wgindex::analyse
