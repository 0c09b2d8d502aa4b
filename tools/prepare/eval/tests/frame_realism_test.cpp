// The check set of the frame evaluation (frame_cases.hpp) against the
// intake's aims (frame_figures.hpp): hot pixels outside the mode go through
// with the noise right, the noise model holds at the tails and the peak on
// read- and shot-limited frames, a sloping background is taken out and
// warned of, a tilt is measured and averaged along.
//
// Each aim needs keys of prepare.json that the intake's band processing
// writes (its noise model, background line, tilt and averaging). Where a
// plain frame's record lacks them, the test is skipped, naming the key it
// waits for: the figures are not there to judge, which is not a pass.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"
#include "tools/prepare/eval/frame_cases.hpp"
#include "tools/prepare/eval/frame_figures.hpp"
#include "tools/prepare/eval/frame_run.hpp"

namespace wgindex::evaluation {
namespace {

namespace fs = std::filesystem;

class FrameRealism : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path scratch = wgindex::testing::makeScratchDirectory();
    const FramePrograms programs{WGINDEX_SYNTH_PROGRAM, WGINDEX_PREPARE_PROGRAM, convertProgram()};
    results_ = new std::vector<FrameResult>;
    for (const FrameCase& c : frameCaseSet("check")) results_->push_back(runFrame(programs, c, scratch));
    fs::remove_all(scratch);
  }
  static void TearDownTestSuite() {
    delete results_;
    results_ = nullptr;
  }

  // The check set's frames of a kind, every one run.
  static std::vector<const FrameResult*> ofKind(const std::string& kind) {
    std::vector<const FrameResult*> frames;
    for (const FrameResult& r : *results_) {
      EXPECT_EQ(r.failure, "") << r.setup.guide.guide.name << " " << r.setup.kind.name;
      if (r.setup.kind.name == kind) frames.push_back(&r);
    }
    EXPECT_FALSE(frames.empty()) << kind;
    return frames;
  }

  static std::vector<FrameResult>* results_;
};

std::vector<FrameResult>* FrameRealism::results_ = nullptr;

std::string nameOf(const FrameResult& r) {
  std::string text = std::string(r.setup.guide.guide.name) + " " + r.setup.kind.name;
  if (!r.frame.prepared.made()) text += " (refused: " + r.frame.prepared.message + ")";
  return text;
}

// A figure within a factor of 1 either way.
void expectWithinFactor(const Figure& f, double factor, const FrameResult& r, const char* what) {
  ASSERT_TRUE(f.value) << nameOf(r) << ": no " << what << " (" << f.none << " " << f.missingKey << ")";
  EXPECT_GE(*f.value, 1.0 / factor) << nameOf(r) << ": " << what;
  EXPECT_LE(*f.value, factor) << nameOf(r) << ": " << what;
}

TEST_F(FrameRealism, FramesWithHotPixelsOutsideTheModeGoThroughWithTheirNoiseWithinTheFactor) {
  for (const FrameResult* r : ofKind("hot-pixels")) {
    ASSERT_TRUE(r->frame.prepared.made()) << nameOf(*r);
    expectWithinFactor(modelTailRatio(*r), NOISE_FACTOR, *r, "noise at the tails");
    expectWithinFactor(modelPeakRatio(*r), NOISE_FACTOR, *r, "noise at the peak");
  }
}

TEST_F(FrameRealism, NoiseModelGivesSigmaWithinTheFactorAtTheTailsAndThePeakOfReadAndShotLimitedFrames) {
  for (const char* kind : {"read-limited", "shot-limited"}) {
    for (const FrameResult* r : ofKind(kind)) {
      expectWithinFactor(modelTailRatio(*r), NOISE_FACTOR, *r, "noise at the tails");
      expectWithinFactor(modelPeakRatio(*r), NOISE_FACTOR, *r, "noise at the peak");
    }
  }
}

TEST_F(FrameRealism, SlopingBackgroundLeavesLessThanOneNoiseLevelAndAWarning) {
  for (const FrameResult* r : ofKind("gradient")) {
    const Figure residual = backgroundResidual(*r);
    ASSERT_TRUE(residual.value) << nameOf(*r) << ": " << residual.none << " " << residual.missingKey;
    EXPECT_LT(std::abs(*residual.value), BACKGROUND_LEVELS) << nameOf(*r);
    const Figure warned = backgroundWarned(*r);
    ASSERT_TRUE(warned.value) << nameOf(*r);
    EXPECT_EQ(*warned.value, 1.0) << nameOf(*r) << ": no warning";
  }
}

TEST_F(FrameRealism, TiltIsMeasuredWithinTheToleranceAndTheLineAveragedAsWellAsUntilted) {
  for (const FrameResult* r : ofKind("tilt-2.5")) {
    const Figure error = tiltError(*r);
    ASSERT_TRUE(error.value) << nameOf(*r) << ": " << error.none << " " << error.missingKey;
    EXPECT_LE(std::abs(*error.value), TILT_TOLERANCE_DEG) << nameOf(*r);
    const Figure ratio = untiltedLineErrorRatio(*r);
    ASSERT_TRUE(ratio.value) << nameOf(*r) << ": " << ratio.none;
    EXPECT_LE(*ratio.value, TILTED_LINE_FACTOR) << nameOf(*r);
  }
}

}  // namespace
}  // namespace wgindex::evaluation
