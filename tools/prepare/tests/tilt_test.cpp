// A stripe tilted against the frame's lines: its angle measured, the lines
// shifted along themselves to follow it, and an angle beyond the limit
// refused; and the sweep over angles that the limit rests on.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "tests/support/run_program.hpp"
#include "tools/prepare/band_average.hpp"
#include "tools/prepare/prepare_line.hpp"
#include "tools/prepare/tests/camera_frames.hpp"

namespace wgindex::prepare {
namespace {

namespace fs = std::filesystem;
using testing::CameraFrame;

fs::path written(const CameraFrame& frame) {
  const fs::path file = wgindex::testing::makeScratchDirectory() / "frame.tif";
  testing::writeTiff(file, testing::drawFrame(frame), testing::TiffLayout{});
  return file;
}

PrepareOptions columns(const fs::path& file) {
  PrepareOptions o;
  o.source = file;
  o.pixelPitch = 1.0;
  o.cut = CutLines::Columns;
  return o;
}

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// The root mean square, over the run's samples, of each against the mean of
// the band's lines read exactly along the stripe: sample i came from row k of
// the band's middle column (its position over the pitch), and each column x
// of the band crosses the stripe there at row k + tan(tilt) (x - middle).
double averageError(const CameraFrame& frame, const PreparedLine& line) {
  const CutFacts& cut = *line.record.cut;
  const double slope = std::tan(radians(frame.tiltDeg)), middle = 0.5 * (cut.firstLine + cut.lastLine);
  double squares = 0.0;
  for (int32_t i = 1; i <= static_cast<int32_t>(line.samples.size()); ++i) {
    const double k = measurementPosition(line, i) / line.record.positions.pitch;
    double truth = 0.0;
    for (int32_t x = cut.firstLine; x <= cut.lastLine; ++x) truth += frame.light(x, k + slope * (x - middle));
    const double miss = line.samples[static_cast<std::size_t>(i - 1)] - truth / cut.count;
    squares += miss * miss;
  }
  return std::sqrt(squares / static_cast<double>(line.samples.size()));
}

// A narrow stripe (w = 6 rows), so that 51 lines averaged unshifted, whose
// stripe moves by 50 tan(2.5) = 2.2 rows across the band, blur it well
// beyond the average's noise. The angle's standard error, from 51 centroids
// of some 0.05 rows each, is about 0.04 degrees: 0.2 is five of them.
TEST(Tilt, OfTwoAndAHalfDegreesIsMeasuredAndTheLinesFollowIt) {
  CameraFrame frame;
  frame.w = 6.0;
  const PreparedLine untilted = prepareLine(columns(written(frame)));
  ASSERT_TRUE(untilted.record.tilt.has_value());
  EXPECT_FALSE(untilted.record.tilt->corrected);
  EXPECT_LT(std::fabs(untilted.record.tilt->angleDeg), 0.2);
  EXPECT_EQ(untilted.record.positions.pitch, 1.0);
  const double untiltedError = averageError(frame, untilted);

  frame.tiltDeg = 2.5;
  const fs::path file = written(frame);
  const PreparedLine line = prepareLine(columns(file));
  const TiltFacts& tilt = *line.record.tilt;
  EXPECT_NEAR(tilt.angleDeg, 2.5, 0.2);
  EXPECT_GT(tilt.sigmaDeg, 0.0);
  EXPECT_LT(tilt.sigmaDeg, 0.1);
  EXPECT_TRUE(tilt.corrected);
  EXPECT_EQ(tilt.linesUsed, DEFAULT_BAND_LINES);
  // Across the stripe the samples lie cos(angle) apart; the record numbers
  // them as the band's middle column does its rows, where the stripe peaks
  // at its centre moved along by tan(angle) per column.
  EXPECT_DOUBLE_EQ(line.record.positions.pitch, std::cos(radians(tilt.angleDeg)));
  const double middle = 0.5 * (line.record.cut->firstLine + line.record.cut->lastLine);
  EXPECT_NEAR(line.record.mode.peakSample, frame.centre + std::tan(radians(2.5)) * (middle - frame.middle()), 1.0);
  EXPECT_TRUE(line.record.warnings.empty());

  EXPECT_LE(averageError(frame, line), 1.2 * untiltedError);

  PrepareOptions unshifted = columns(file);
  unshifted.followTilt = false;
  const PreparedLine blurred = prepareLine(unshifted);
  EXPECT_FALSE(blurred.record.tilt->corrected);
  EXPECT_GT(averageError(frame, blurred), 1.2 * untiltedError);
  ASSERT_EQ(blurred.record.warnings.size(), 1u);
  EXPECT_NE(blurred.record.warnings[0].find("which are averaged unshifted as asked"), std::string::npos);
}

TEST(Tilt, BeyondTheLimitIsRefusedWithTheAngleUnlessTheLinesStayUnshifted) {
  CameraFrame frame;
  frame.tiltDeg = 35.0;
  const fs::path file = written(frame);
  try {
    prepareLine(columns(file));
    FAIL() << "a stripe at 35 degrees was taken";
  } catch (const InputError& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.rfind(file.string() + ": the stripe lies at 3", 0), 0u) << message;
    EXPECT_NE(message.find(" degrees (+- 0.0"), std::string::npos) << message;
    EXPECT_NE(message.find("to the band's lines, beyond the 30 degrees"), std::string::npos) << message;
    EXPECT_NE(message.find("--no-tilt-correction"), std::string::npos) << message;
  }
  PrepareOptions unshifted = columns(file);
  unshifted.followTilt = false;
  const PreparedLine line = prepareLine(unshifted);
  EXPECT_NEAR(line.record.tilt->angleDeg, 35.0, 0.5);
  EXPECT_FALSE(line.record.tilt->corrected);
  EXPECT_EQ(line.record.warnings.size(), 1u);
}

struct Outcome {
  std::string text;
  double error = NAN;
};

Outcome outcome(const CameraFrame& frame, const PrepareOptions& options) {
  try {
    const PreparedLine line = prepareLine(options);
    const char* lines = line.record.cut->lines == CutLines::Rows ? "rows" : "columns";
    char text[96];
    if (!line.record.tilt) {
      std::snprintf(text, sizeof text, "%-7s no angle", lines);
    } else {
      std::snprintf(text, sizeof text, "%-7s %7.3f +- %.3f", lines, line.record.tilt->angleDeg, line.record.tilt->sigmaDeg);
    }
    return {text, line.record.cut->lines == CutLines::Columns ? averageError(frame, line) : NAN};
  } catch (const InputError&) {
    return {"refused"};
  }
}

// Frames of 1 % read noise and 18 % dimming: 120 columns of a stripe 10 rows
// wide, and 400 columns of one 4 rows wide. Printed per angle: the cut the
// projections choose, the angle measured with the lines forced to columns,
// and the average's error over the untilted frame's, with the lines shifted
// and unshifted. Asserted: up to the limit the shifted average keeps within
// 1.2 times the untilted frame's error.
TEST(TiltSweep, KeepsTheAveragesErrorUpToTheLimit) {
  for (const auto& [along, w] : {std::pair{120, 10.0}, std::pair{400, 4.0}}) {
    CameraFrame frame;
    frame.along = along;
    frame.w = w;
    const double untilted = averageError(frame, prepareLine(columns(written(frame))));
    std::printf("%d columns, w = %g rows: the untilted average misses by %.3g counts (rms)\n", along, w, untilted);
    std::printf("  angle | automatic cut          | columns: angle            error/untilted | unshifted\n");
    for (const double angle : {1.0, 2.5, 5.0, 10.0, 20.0, 28.0, 32.0, 40.0}) {
      frame.tiltDeg = angle;
      const fs::path file = written(frame);
      PrepareOptions automatic = columns(file);
      automatic.cut = CutLines::Automatic;
      PrepareOptions unshifted = columns(file);
      unshifted.followTilt = false;
      const Outcome chosen = outcome(frame, automatic), shifted = outcome(frame, columns(file)),
                    left = outcome(frame, unshifted);
      std::printf("  %5.1f | %-22s | %-25s %6.3f | %6.3f\n", angle, chosen.text.c_str(), shifted.text.c_str(),
                  shifted.error / untilted, left.error / untilted);
      if (angle <= TILT_LIMIT_DEG) {
        EXPECT_LE(shifted.error, 1.2 * untilted) << angle << " degrees";
      }
    }
  }
}

}  // namespace
}  // namespace wgindex::prepare
