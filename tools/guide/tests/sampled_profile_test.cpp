// The modes of a profile known at points against modes known otherwise: a
// step-index slab given by its corner points against the exact slab modes,
// and a surface Gaussian guide given at points over its core against the
// mode of the Gaussian itself.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "tools/guide/index_profile.hpp"
#include "tools/guide/mode_sampling.hpp"
#include "tools/guide/sampled_profile.hpp"
#include "tools/guide/slab_modes.hpp"

namespace wgindex::guide {
namespace {

// A fine step of 1 nm for both the sampled and the model profile: 0.25 um
// samples of 250 nodes each.
SamplingRequest fineSampling(double lambda) {
  SamplingRequest r;
  r.lambda = lambda;
  r.dx = 0.25;
  r.npts = 40;
  r.nodesPerSample = 250;
  return r;
}

TEST(SampledProfile, GivesAStepIndexSlabItsExactModes) {
  // The glass slab of the solver's own test, its jumps halfway between two
  // nodes of the 1 nm grid, so that no node falls on the 0.1 nm ramps that the
  // corner points leave between core and cladding.
  const StepIndexSlab slab{1.50, 1.45, 2.0005, 1.0};
  const double ramp = 1e-4;
  const std::vector<ProfilePoint> corners{{-slab.halfWidth - ramp, slab.cladding},
                                          {-slab.halfWidth + ramp, slab.core},
                                          {slab.halfWidth - ramp, slab.core},
                                          {slab.halfWidth + ramp, slab.cladding}};
  const IndexProfile model = slabProfile(slab.core, slab.cladding, 0.0, slab.halfWidth);
  const SampledMode fundamental = sampleGuidedMode(sampledProfile(corners, model), fineSampling(slab.lambda));
  ASSERT_EQ(fundamental.guidedCount, exactSlabModeCount(slab));
  ASSERT_EQ(fundamental.guidedIndices.size(), static_cast<std::size_t>(exactSlabModeCount(slab)));
  // The three-point scheme errs in neff² by about (κ·step)²/12 of κ²/k0²:
  // with κ = 2.4/um and a step of 1 nm, 2.4e-8 in neff; the jumps between
  // nodes add as much. 1e-7 holds both with room.
  for (int m = 0; m < exactSlabModeCount(slab); ++m) {
    EXPECT_NEAR(fundamental.guidedIndices[static_cast<std::size_t>(m)], exactSlabIndex(slab, m), 1e-7) << "mode " << m;
  }
}

TEST(SampledProfile, GivesASurfaceGaussianGuideTheModeOfTheGaussian) {
  const GaussianGuide gaussian{1.5, 0.01, 4.0, 0.0, true};
  const IndexProfile model = gaussianProfile(gaussian);
  // Points every w/200 over the first three widths, continued beyond by the
  // model's own fall-off.
  std::vector<ProfilePoint> points;
  for (int i = 0; i <= 600; ++i) {
    const double x = i * gaussian.width / 200.0;
    points.push_back({x, model.index(x)});
  }
  const IndexProfile sampled = sampledProfile(points, model);
  EXPECT_EQ(sampled.index(-0.5), 1.0) << "air above the surface";
  EXPECT_DOUBLE_EQ(sampled.index(20.0), model.index(20.0)) << "the continuation is the model's where they agree";

  const SampledMode fromPoints = sampleGuidedMode(sampled, fineSampling(1.55));
  const SampledMode fromModel = sampleGuidedMode(model, fineSampling(1.55));
  ASSERT_EQ(fromPoints.guidedCount, fromModel.guidedCount);
  // Linear interpolation misses a curve by at most h²/8 |n''| = (w/200)²/8 ·
  // 2 dn / w² = dn / 160000 = 6e-8; neff, a weighted mean of n², moves less.
  EXPECT_NEAR(fromPoints.neff, fromModel.neff, 6e-8);
  for (std::size_t i = 0; i < fromModel.samples.size(); ++i) {
    EXPECT_NEAR(fromPoints.samples[i], fromModel.samples[i], 1e-5) << "sample " << i + 1;
  }
}

TEST(SampledProfile, ContinuesABuriedProfileWithoutRisingAboveItsEnds) {
  const IndexProfile model = gaussianProfile({2.2, 0.01, 5.0, 20.0, false});
  // Two points on the near flank only: beyond them on the far side the model
  // would rise towards its peak; the continuation holds the end's index instead.
  const IndexProfile sampled = sampledProfile({{10.0, 2.2015}, {12.0, 2.2030}}, model);
  EXPECT_DOUBLE_EQ(sampled.index(11.0), 2.20225);
  EXPECT_DOUBLE_EQ(sampled.index(15.0), 2.2030);
  const double share = (model.index(5.0) - 2.2) / (model.index(10.0) - 2.2);
  EXPECT_DOUBLE_EQ(sampled.index(5.0), 2.2 + 0.0015 * share);
}

TEST(SampledProfile, RefusesTooFewPointsAndPointsOutOfOrder) {
  const IndexProfile model = gaussianProfile({2.2, 0.01, 5.0, 20.0, false});
  EXPECT_THROW(sampledProfile({{1.0, 2.21}}, model), std::invalid_argument);
  EXPECT_THROW(sampledProfile({{1.0, 2.21}, {1.0, 2.21}}, model), std::invalid_argument);
  EXPECT_THROW(sampledProfile({{-1.0, 1.5}, {1.0, 1.5}}, gaussianProfile({1.5, 0.01, 4.0, 0.0, true})),
               std::invalid_argument);
}

}  // namespace
}  // namespace wgindex::guide
