// The finite-difference mode solver against the exact TE modes of a symmetric
// step-index slab, and the sampled mode of a Gaussian guide against itself on
// a finer grid.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <vector>

#include "tools/guide/index_profile.hpp"
#include "tools/guide/mode_sampling.hpp"
#include "tools/guide/mode_solver.hpp"
#include "tools/guide/slab_modes.hpp"

namespace wgindex::guide {
namespace {

struct Slab {
  const char* name;
  double core;
  double cladding;
  double halfWidth;  // µm
  double lambda;     // µm
};

void PrintTo(const Slab& s, std::ostream* os) { *os << s.name; }

// The exact modes, independent of the finite differences.
StepIndexSlab geometry(const Slab& s) { return {s.core, s.cladding, s.halfWidth, s.lambda}; }
double exactIndex(const Slab& s, int m) { return exactSlabIndex(geometry(s), m); }
int exactModeCount(const Slab& s) { return exactSlabModeCount(geometry(s)); }

// Nodes every `step` from −reach to +reach, the interfaces on nodes.
ModeSolver slabSolver(const Slab& s, double step, double reach) {
  const IndexProfile p = slabProfile(s.core, s.cladding, 0.0, s.halfWidth);
  const long half = std::lround(reach / step);
  std::vector<double> n2;
  for (long j = -half; j <= half; ++j) n2.push_back(p.indexSquaredAtNode(static_cast<double>(j) * step, step));
  const double k0 = 2.0 * std::numbers::pi / s.lambda;
  return ModeSolver(n2, step, k0, s.cladding);
}

// The accuracy the generator's effective indices are held to: a hundredth of
// what would show in the reconstructed index difference at the level of a few
// tenths of a percent of a dn of 0.01.
constexpr double NEFF_TOLERANCE = 1e-8;
// The scheme's error (κ·step)²/12 in κ² then keeps every slab mode below 5e-9.
constexpr double STEPS_PER_HALF_WIDTH = 4000;

const Slab SLABS[] = {
    // weakly guiding, four modes
    {"glass_slab", 1.50, 1.45, 2.0, 1.0},
    // high index contrast in air, where the field bends fastest at the jumps
    {"membrane_in_air", 2.2, 1.0, 0.25, 1.55},
    // the buried crystal guide's contrast, wide
    {"crystal_slab", 2.21, 2.2, 4.0, 0.633},
};

class SlabModes : public ::testing::TestWithParam<Slab> {};

TEST_P(SlabModes, EffectiveIndicesMatchTheExactDispersionRelation) {
  const Slab s = GetParam();
  // 40 decay lengths of the weakest mode keep the zero field at the ends
  // invisible.
  const double step = s.halfWidth / STEPS_PER_HALF_WIDTH;
  const double weakest = exactIndex(s, exactModeCount(s) - 1);
  const double gamma = 2.0 * std::numbers::pi / s.lambda * std::sqrt(weakest * weakest - s.cladding * s.cladding);
  const ModeSolver solver = slabSolver(s, step, s.halfWidth + 40.0 / gamma);
  const std::vector<double> indices = solver.guidedIndices();
  ASSERT_EQ(static_cast<int>(indices.size()), exactModeCount(s));
  EXPECT_EQ(solver.guidedCount(), exactModeCount(s)) << "the Sturm count";
  for (int m = 0; m < static_cast<int>(indices.size()); ++m) {
    EXPECT_NEAR(indices[static_cast<std::size_t>(m)], exactIndex(s, m), NEFF_TOLERANCE) << "mode " << m;
    EXPECT_NEAR(solver.mode(m).neff, exactIndex(s, m), NEFF_TOLERANCE) << "mode " << m;
  }
}

INSTANTIATE_TEST_SUITE_P(Slabs, SlabModes, ::testing::ValuesIn(SLABS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SampledMode, SlabFieldIsTheCosineInsideTheCoreAtEverySamplePosition) {
  // Centre and faces on sample positions, so the faces fall on fine nodes.
  const Slab s{"glass_slab", 1.50, 1.45, 2.0, 1.0};
  const IndexProfile p = slabProfile(s.core, s.cladding, 10.0, s.halfWidth);
  SamplingRequest r{s.lambda, 0.1, 200, 0, 200};
  const SampledMode mode = sampleGuidedMode(p, r);
  const double k0 = 2.0 * std::numbers::pi / s.lambda;
  const double kappa = k0 * std::sqrt(s.core * s.core - mode.neff * mode.neff);
  ASSERT_EQ(mode.samples.size(), 200u);
  int inside = 0;
  for (int i = 1; i <= r.npts; ++i) {
    const double x = i * r.dx;
    if (std::abs(x - 10.0) >= s.halfWidth) continue;
    ++inside;
    // Second order in the step: (κ·step)² ≈ 1e-6 relative.
    EXPECT_NEAR(mode.samples[static_cast<std::size_t>(i - 1)], std::cos(kappa * (x - 10.0)), 2e-6) << "x = " << x;
  }
  EXPECT_EQ(inside, 39);
  EXPECT_NEAR(mode.neff, exactIndex(s, 0), NEFF_TOLERANCE);
}

TEST(SampledMode, GaussianGuidesAreConvergedAtTheChosenFineStep) {
  const GaussianGuide guides[] = {
      {2.2, 0.01, 5.0, 15.0, false},  // the crystal guide at 0.633 µm
      {1.5, 0.01, 4.0, 0.0, true},    // the glass surface guide at 1.55 µm
  };
  const double lambdas[] = {0.633, 1.55};
  for (int g = 0; g < 2; ++g) {
    const IndexProfile p = gaussianProfile(guides[g]);
    SamplingRequest r{lambdas[g], 0.1, 300, 0, 0};
    const SampledMode chosen = sampleGuidedMode(p, r);
    r.nodesPerSample = 2 * static_cast<int>(std::lround(r.dx / chosen.step));
    const SampledMode finer = sampleGuidedMode(p, r);
    // The scheme is second order: the chosen step errs by 4/3 of the change.
    EXPECT_LT(std::abs(chosen.neff - finer.neff) * 4.0 / 3.0, NEFF_TOLERANCE / 5) << "guide " << g;
    // The field's error is smooth over the mode and a few times the rounding
    // of the written 32-bit samples (6e-8 of the peak); it shifts the
    // reconstructed curvature by far less than the spline does.
    for (std::size_t i = 0; i < chosen.samples.size(); ++i) {
      EXPECT_NEAR(chosen.samples[i], finer.samples[i], 3e-7) << "guide " << g << " sample " << i + 1;
    }
  }
}

}  // namespace
}  // namespace wgindex::guide
