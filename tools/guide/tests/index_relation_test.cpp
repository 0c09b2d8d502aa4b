// The relations between the reconstruction's baseline and the effective index.

#include "tools/guide/index_relation.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "tools/guide/index_profile.hpp"
#include "tools/guide/mode_sampling.hpp"

namespace wgindex::guide {
namespace {

// A buried guide of nSub 2.2 (as the program stores it, a 32-bit float),
// dn 0.01, w 5 um at 0.633 um: the mode solver of the guide library gives
// neff = 2.20907617691, and far from the guide the ideal reconstruction
// -(E''/E)/(2 nSub k^2) of its field, with the program's own 32-bit k, stands
// at this value.
constexpr double N_SUB = static_cast<double>(2.2f);
constexpr double NEFF = 2.20907617691;
constexpr double FAR_RECONSTRUCTION = -0.00910407943216;
// The program stores k = 6.28/lambda as a 32-bit float, which moves its
// ratio to the true wave number by up to a few 1e-8; the values above are
// given to 12 digits.
constexpr double PROGRAM_ROUNDING = 1e-7 * 0.0091;

TEST(IndexRelation, WaveNumberRatioIsTheSquareOfTwoPiOver628) {
  EXPECT_NEAR(waveNumberRatio(), 1.00101468630465319, 1e-15);
}

TEST(IndexRelation, BaselineOfAKnownModeIsTheFarReconstruction) {
  EXPECT_NEAR(baselineForEffectiveIndex(NEFF, N_SUB), FAR_RECONSTRUCTION, PROGRAM_ROUNDING);
}

TEST(IndexRelation, EffectiveIndexFromTheFarReconstructionIsTheMode) {
  EXPECT_NEAR(effectiveIndexAboveSubstrate(FAR_RECONSTRUCTION, N_SUB), NEFF - N_SUB, PROGRAM_ROUNDING);
}

TEST(IndexRelation, RoundTripKeepsSmallDifferencesToRoundingError) {
  // neff - nSub of 1e-7 is still told apart from 0: the solution avoids the
  // cancellation of sqrt(nSub^2 - ...) - nSub.
  for (const double above : {1e-7, 1e-4, 0.05}) {
    const double b = baselineForEffectiveIndex(N_SUB + above, N_SUB);
    EXPECT_NEAR(effectiveIndexAboveSubstrate(b, N_SUB), above, 1e-15 + 1e-12 * above) << above;
  }
}

TEST(IndexRelation, SlopeMatchesADifferenceQuotient) {
  const double h = 1e-7;
  const double quotient = (effectiveIndexAboveSubstrate(FAR_RECONSTRUCTION + h, N_SUB) -
                           effectiveIndexAboveSubstrate(FAR_RECONSTRUCTION - h, N_SUB)) /
                          (2.0 * h);
  EXPECT_NEAR(effectiveIndexSlope(FAR_RECONSTRUCTION, N_SUB), quotient, 1e-7);
}

TEST(IndexRelation, LocalIndexInvertsTheRelationAtEveryPointOfAGuide) {
  // delta = rho (n^2 - neff^2) / (2 nSub) written out for local indices from
  // the substrate (delta is the baseline) to above the mode's index.
  const double rho = waveNumberRatio();
  for (const double n : {N_SUB, NEFF - 1e-6, NEFF, NEFF + 1e-7, N_SUB + 0.01}) {
    const double delta = rho * (n * n - NEFF * NEFF) / (2.0 * N_SUB);
    EXPECT_NEAR(localIndex(delta, NEFF, N_SUB), n, 1e-14) << n;
  }
  EXPECT_NEAR(localIndex(FAR_RECONSTRUCTION, NEFF, N_SUB), N_SUB, PROGRAM_ROUNDING);
  // No real index lies far enough below the mode's.
  EXPECT_TRUE(std::isnan(localIndex(-10.0, NEFF, N_SUB)));
}

TEST(IndexRelation, BaselineWithNoRealEffectiveIndexIsNotANumber) {
  // nSub^2 - 2 nSub B / rho < 0 for a baseline far above zero.
  EXPECT_TRUE(std::isnan(effectiveIndexAboveSubstrate(10.0, N_SUB)));
}

TEST(IndexRelation, FieldOfASolvedModeDecaysIntoTheSubstrateAtTheRelationsRate) {
  // A glass slab (core 1.51, cladding 1.5, half-width 2 um) at 1.55 um,
  // solved by the guide library's finite differences on 400 nodes per 0.1 um:
  // outside the core the field falls as exp(-gamma |x|). Measured between
  // 4 and 10 um from the centre, the discrete solution's rate differs from
  // the continuous one by about (gamma h)^2 / 24 and the solver's neff by
  // 1e-9: a few parts in 1e7 at most.
  const double lambda = 1.55, cladding = 1.5;
  SamplingRequest request;
  request.lambda = lambda;
  request.dx = 0.1;
  request.npts = 400;
  request.nodesPerSample = 400;
  request.listGuidedModes = false;
  const SampledMode mode = sampleGuidedMode(slabProfile(1.51, cladding, 20.0, 2.0), request);
  const double measured = std::log(mode.fieldAt(24.0) / mode.fieldAt(30.0)) / 6.0;
  EXPECT_NEAR(measured, substrateDecayRate(mode.neff, cladding, lambda), 1e-6 * measured);
}

TEST(IndexRelation, EffectiveIndexFromADecayRateInvertsTheRate) {
  // As small as neff - nSub of 1e-7 without cancellation, and 0 for no decay.
  for (const double above : {1e-7, 1e-4, 0.0091}) {
    const double rate = substrateDecayRate(N_SUB + above, N_SUB, 0.633);
    EXPECT_NEAR(effectiveIndexFromDecay(rate, N_SUB, 0.633), above, 1e-15 + 1e-12 * above) << above;
  }
  EXPECT_EQ(effectiveIndexFromDecay(0.0, N_SUB, 0.633), 0.0);
}

}  // namespace
}  // namespace wgindex::guide
