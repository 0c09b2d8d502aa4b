// mode_solver_check: how close wgindex-synth's effective indices are at the
// fine step it chooses for its runs (tools/guide/mode_sampling.cpp), the
// figure docs/evaluation.md quotes for the generator.
//
//   mode_solver_check
//
// - Step-index slabs, whose TE modes are known exactly (u tan u = v for the
//   even modes, -u cot u = v for the odd ones, u^2 + v^2 = V^2), sampled at
//   the spacings a run would use: every guided mode's effective index against
//   the exact one. A slab's jumps are the hardest case for the three-point
//   scheme; the generator's own guides are smooth.
// - The Gaussian guides of the evaluation sets: the change of the fundamental
//   mode's effective index when the step is halved, times 4/3 (the scheme is
//   second order, so the chosen step errs by that much).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "tools/advise/eval/evaluation_cases.hpp"
#include "tools/guide/index_profile.hpp"
#include "tools/guide/mode_sampling.hpp"
#include "tools/guide/slab_modes.hpp"

namespace {

using namespace wgindex::guide;

struct Slab {
  const char* name;
  double core;
  double cladding;
  double halfWidth;  // um
  double lambda;     // um
  double dx;         // um, a multiple of which both faces lie on
};

// The slabs of the solver's own test, at sample spacings that put the faces on
// samples, so on nodes of the fine grid.
const Slab SLABS[] = {
    {"glass slab, 4 modes", 1.50, 1.45, 2.0, 1.0, 0.1},
    {"glass slab, 4 modes", 1.50, 1.45, 2.0, 1.0, 0.5},
    {"membrane in air", 2.2, 1.0, 0.25, 1.55, 0.05},
    {"membrane in air", 2.2, 1.0, 0.25, 1.55, 0.25},
    {"crystal slab", 2.21, 2.2, 4.0, 0.633, 0.2},
    {"crystal slab", 2.21, 2.2, 4.0, 0.633, 0.5},
};
constexpr double SLAB_CENTRE = 10.0;
constexpr int SLAB_SAMPLES = 200;
double exactIndex(const Slab& s, int m) {
  return exactSlabIndex({s.core, s.cladding, s.halfWidth, s.lambda}, m);
}

void slabs() {
  std::printf("Step-index slabs at the step the generator chooses:\n");
  double worst = 0.0;
  for (const Slab& s : SLABS) {
    const SampledMode mode =
        sampleGuidedMode(slabProfile(s.core, s.cladding, SLAB_CENTRE, s.halfWidth), {s.lambda, s.dx, SLAB_SAMPLES, 0, 0});
    double largest = 0.0;
    for (std::size_t m = 0; m < mode.guidedIndices.size(); ++m) {
      largest = std::max(largest, std::abs(mode.guidedIndices[m] - exactIndex(s, static_cast<int>(m))));
    }
    worst = std::max(worst, largest);
    std::printf("  %-20s dx %-5g step %.3g um: %zu modes, largest |neff - exact| %.2g\n", s.name, s.dx, mode.step,
                mode.guidedIndices.size(), largest);
  }
  std::printf("  worst %.2g\n", worst);
}

void gaussianGuides() {
  std::printf("Gaussian guides of the evaluation sets, fundamental mode, 4/3 of the change on halving the step:\n");
  double worst = 0.0;
  std::set<std::string> seen;
  for (const char* set : {"check", "tuning", "held-out"}) {
    for (const wgindex::evaluation::CaseSetup& c : wgindex::evaluation::caseSet(set)) {
      const wgindex::evaluation::Guide& g = c.guide;
      if (!seen.insert(g.name).second) continue;
      // As the generator sets it up: the values as the program stores them.
      const IndexProfile profile = gaussianProfile(
          {static_cast<float>(g.nSub), g.dn, g.width, g.centre, g.surface});
      SamplingRequest request{static_cast<float>(g.lambda), static_cast<float>(g.dx), g.npts, 0, 0};
      const SampledMode chosen = sampleGuidedMode(profile, request);
      request.nodesPerSample = 2 * static_cast<int>(std::lround(request.dx / chosen.step));
      const SampledMode finer = sampleGuidedMode(profile, request);
      const double error = 4.0 / 3.0 * std::abs(chosen.neff - finer.neff);
      worst = std::max(worst, error);
      std::printf("  %-26s step %.3g um: %.2g\n", g.name, chosen.step, error);
    }
  }
  std::printf("  worst %.2g\n", worst);
}

}  // namespace

int main() {
  slabs();
  gaussianGuides();
  return 0;
}
