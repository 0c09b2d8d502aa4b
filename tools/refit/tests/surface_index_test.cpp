// n at the surface from the trusted rows near it, and its band from copies
// whose miss of their guide's own n(0) is known by construction.

#include "tools/refit/surface_index.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace wgindex::refit {
namespace {

constexpr double N_SUB = 1.5;
constexpr double NEFF = 1.5023;
const double RHO = std::pow(2.0 * std::numbers::pi / 6.28, 2);
const guide::GaussianGuide GUIDE{N_SUB, 0.01, 4.0, 0.5, true};

// The relation delta = rho (n^2 - neff^2) / (2 nSub), in the file's units.
double delta1000(double n) { return 1000.0 * RHO * (n * n - NEFF * NEFF) / (2.0 * N_SUB); }

// Rows every 0.1 um from 1 um, all trusted, n the guide's own; each copy
// reconstructs the guide's excess over the substrate scaled by its factor.
struct SurfaceRun {
  ProfileRequest request;
  IndexProfileTable table;
};

SurfaceRun exactRun(const std::vector<double>& copyFactors) {
  SurfaceRun run;
  ProfileRequest& r = run.request;
  r.nSub = N_SUB;
  r.neff = NEFF;
  r.copiesGuide = GUIDE;
  r.copiesNeff = NEFF;
  const guide::IndexProfile profile = guide::gaussianProfile(GUIDE);
  r.copies.assign(copyFactors.size(), {});
  for (int j = 0; j <= 50; ++j) {
    const auto x = static_cast<float>(1.0 + 0.1 * j);
    const double n = profile.index(x);
    r.records.push_back({x, static_cast<float>(delta1000(n)), 0.0f});
    runfiles::ProfileRow row;
    row.x = x;
    row.n = n;
    row.trusted = true;
    run.table.rows.push_back(row);
    for (std::size_t k = 0; k < copyFactors.size(); ++k) {
      r.copies[k].delta1000.push_back(delta1000(N_SUB + copyFactors[k] * (n - N_SUB)));
    }
  }
  return run;
}

const double TRUE_SURFACE_INDEX = N_SUB + 0.01 * std::exp(-(0.5 / 4.0) * (0.5 / 4.0));

TEST(SurfaceIndex, ExtrapolatesAGuideOfTheCalibratedShapeToItsOwnSurfaceIndex) {
  const SurfaceRun run = exactRun({1.0, 1.0});
  const SurfaceIndex s = surfaceIndex(run.request, run.table, {});
  ASSERT_TRUE(s.n.has_value()) << s.missing;
  // Exact rows of the very shape fitted: only rounding remains.
  EXPECT_NEAR(*s.n, TRUE_SURFACE_INDEX, 1e-12);
  ASSERT_TRUE(s.sigma.has_value());
  EXPECT_NEAR(*s.sigma, 0.0, 1e-9) << "copies that reconstruct their guide exactly miss nothing";
  EXPECT_FLOAT_EQ(static_cast<float>(*s.firstTrustedX), 1.0f);
  // The rows fitted start at the first trusted one and end where the excess
  // falls below SPAN_SHARE of the first's.
  EXPECT_FLOAT_EQ(static_cast<float>(s.fromX), 1.0f);
  EXPECT_GE(s.points, MIN_POINTS);
}

TEST(SurfaceIndex, BandIsTheCopiesRootMeanSquareMissOfTheirGuidesSurfaceIndex) {
  // Copies 1 % above and below in excess: their n(0) misses by 1 % of the
  // excess at the surface, dn exp(-(c/w)^2), either way.
  const SurfaceRun run = exactRun({1.01, 0.99});
  const SurfaceIndex s = surfaceIndex(run.request, run.table, {});
  ASSERT_TRUE(s.sigma.has_value());
  EXPECT_EQ(s.copies, 2);
  EXPECT_NEAR(*s.sigma, 0.01 * (TRUE_SURFACE_INDEX - N_SUB), 1e-12);

  // The level's share adds in quadrature: neff / n(0) times its sigma.
  SurfaceRun level = exactRun({1.01, 0.99});
  level.request.neffSigma = 1e-4;
  const SurfaceIndex l = surfaceIndex(level.request, level.table, {});
  const double share = NEFF / TRUE_SURFACE_INDEX * 1e-4;
  EXPECT_NEAR(*l.sigma, std::hypot(0.01 * (TRUE_SURFACE_INDEX - N_SUB), share), 1e-12);
}

TEST(SurfaceIndex, SaysWhyWhenTooFewTrustedRowsLieNearTheSurface) {
  SurfaceRun run = exactRun({1.0, 1.0});
  for (std::size_t j = MIN_POINTS - 1; j < run.table.rows.size(); ++j) run.table.rows[j].trusted = false;
  const SurfaceIndex s = surfaceIndex(run.request, run.table, {});
  EXPECT_FALSE(s.n.has_value());
  EXPECT_NE(s.missing.find("fewer than"), std::string::npos) << s.missing;
  EXPECT_NE(surfaceJson(s, run.request).find("\"n\": null"), std::string::npos);
}

}  // namespace
}  // namespace wgindex::refit
