#include "tools/advise/range_hint.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "numeric/floating_point.hpp"
#include "tools/advise/tests/synthetic_mode.hpp"

namespace wgindex::advise {
namespace {

using testing::SyntheticMode;
using testing::syntheticProfile;

TEST(BrightRange, StopsBeforeADarkGapThatABrightSpikeLiesBeyond) {
  // The mode sech((x - 20) / 2.5) with 0.5 % noise in a 60 um frame, and one
  // sample at 45 um reading 0.8 of the peak: a spark of stray light. A light
  // smoothing keeps the spark as bright as the mode's flanks.
  SyntheticMode mode;
  mode.centre = 20.0;
  mode.noise = 0.005;
  MeasuredProfile profile = syntheticProfile(mode);
  const std::size_t spike = 224;  // x = 225 * 0.2 um
  profile.raw[spike] = 0.8f;
  profile.amplitude[spike] = round32(std::sqrt(ext(profile.raw[spike])));
  constexpr float LIGHT_SMOOTHING = 0.01f;
  constexpr float INCREMENT = 0.04f;

  // A light smoothing's reach, well inside the frame's dark ends.
  constexpr double SMOOTHING_LENGTH = 0.3;
  const GridRange range = brightRange(profile, LIGHT_SMOOTHING, INCREMENT, mode.noise, SMOOTHING_LENGTH);
  ASSERT_NE(range.nn1, 0);
  // The range keeps intensities of at least 30 noise levels, 0.15: there
  // sech^2 >= 0.15, |x - 20| <= 2.5 acosh(2.58) = 4.0 um. Between 26 um and
  // the spike the mode's intensity is below 3e-4, dark.
  EXPECT_LT(range.x1, mode.centre);
  EXPECT_GT(range.x2, mode.centre);
  EXPECT_LT(range.x2, 26.0f);
}

}  // namespace
}  // namespace wgindex::advise
