// Options that do not fit the source are bad usage, named before any reading.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "tests/support/run_program.hpp"
#include "tools/prepare/prepare_line.hpp"
#include "tools/prepare/tests/test_images.hpp"

namespace wgindex::prepare {
namespace {

namespace fs = std::filesystem;

// One wrong use: `change` spoils options that start out fitting their source, and `message` is the
// whole text the UsageError must carry, so rewording a refusal in the program means changing it
// here too.
struct Misuse {
  const char* name;
  bool table;
  std::function<void(PrepareOptions&)> change;
  std::string message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the struct's raw bytes.
void PrintTo(const Misuse& c, std::ostream* out) { *out << c.name; }

// Both sources can be read as they stand, a table of three samples or an image of 8 by 8 pixels,
// so what gets refused is the option and not the file.
fs::path source(bool table) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  if (table) {
    wgindex::testing::writeFile(dir / "scan.csv", "x,I\n0,1\n1,2\n2,1\n");
    return dir / "scan.csv";
  }
  testing::writeTiff(dir / "frame.tif", testing::drawPicture(8, 8, 255.0, [](int32_t, int32_t) { return 1.0; }),
                     testing::TiffLayout{});
  return dir / "frame.tif";
}

class Misuses : public ::testing::TestWithParam<Misuse> {};

TEST_P(Misuses, AreRefusedAsUsage) {
  const Misuse& c = GetParam();
  PrepareOptions o;
  o.source = source(c.table);
  // An image starts with a pitch so that only the case's own mistake is left to report;
  // ImageWithoutPitch takes it away again. A table starts without one, which
  // TableWithAMagnificationAlone relies on.
  if (!c.table) o.pixelPitch = 1.0;
  c.change(o);
  try {
    prepareLine(o);
    // FAIL() returns from the test without throwing. Any exception that is not a UsageError passes
    // the handler below and fails the test as well.
    FAIL() << "accepted";
  } catch (const UsageError& e) {
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Options, Misuses,
    ::testing::Values(
        Misuse{"ImageWithoutPitch", false, [](PrepareOptions& o) { o.pixelPitch.reset(); },
               "an image needs the pixel pitch in um"},
        Misuse{"NegativePitch", false, [](PrepareOptions& o) { o.pixelPitch = -2.0; },
               "the pixel pitch must be positive, not -2"},
        Misuse{"ZeroMagnification", false, [](PrepareOptions& o) { o.magnification = 0.0; },
               "the magnification must be positive, not 0"},
        Misuse{"ColumnsOfAnImage", false, [](PrepareOptions& o) { o.intensityColumn = std::string("2"); },
               "columns are chosen in a table, not in an image"},
        Misuse{"DarkFrameWithoutItsFile", false, [](PrepareOptions& o) { o.background = Background::DarkFrame; },
               "a dark frame's file goes with, and only with, the background from a dark frame"},
        Misuse{"DarkFramesFileWithTheTails", false, [](PrepareOptions& o) { o.darkFrame = "dark.tif"; },
               "a dark frame's file goes with, and only with, the background from a dark frame"},
        Misuse{"NegativeSaturationLevel", false, [](PrepareOptions& o) { o.saturationLevel = -1.0; },
               "the saturation level must be positive, not -1"},
        Misuse{"TableWithAMagnificationAlone", true, [](PrepareOptions& o) { o.magnification = 40.0; },
               "--magnification goes with --pixel: it takes a pixel pitch on the camera to the object plane"},
        Misuse{"TableWithANegativePitch", true, [](PrepareOptions& o) { o.pixelPitch = -2.0; },
               "the pixel pitch must be positive, not -2"},
        Misuse{"TableWithBand", true, [](PrepareOptions& o) { o.bandLines = 5; },
               "a table is one line: rows, columns, a line or a band are chosen in an image"},
        Misuse{"TableWithLuminance", true, [](PrepareOptions& o) { o.luminance = Luminance::Rec709; },
               "luminance and camera bits belong to an image, not a table"},
        Misuse{"TableWithDarkFrame", true,
               [](PrepareOptions& o) {
                 // The mode and its file are set together: either alone would be open to the
                 // refusal that DarkFrameWithoutItsFile expects, not the one about tables.
                 o.background = Background::DarkFrame;
                 o.darkFrame = "dark.tif";
               },
               "a dark frame belongs to an image, not a table"},
        Misuse{"ConstantBackgroundWithNone", false,
               [](PrepareOptions& o) {
                 o.background = Background::None;
                 o.backgroundShape = BackgroundShape::Constant;
               },
               "a constant background is the far tails' median: not with a dark frame or no background"},
        Misuse{"TableWithoutTiltCorrection", true, [](PrepareOptions& o) { o.followTilt = false; },
               "a table is one line: it has no tilt to follow or not"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wgindex::prepare
