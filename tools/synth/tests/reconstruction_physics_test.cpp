// Generator → wgindex → the reconstructed index difference in indy.dat against
// the ideal curve ρ·(n(x)² − neff²)/(2·nSub) that the truth lists at every grid
// point. These tests judge the reconstructed curve, not the program's own
// Gaussian fit, whose search never makes the baseline negative while the
// physical baseline is about −(neff − nSub).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"
#include "tools/synth/tests/synth_run.hpp"

namespace wgindex::synth::testing {
namespace {

namespace fs = std::filesystem;

struct Reconstruction {
  TruthFile truth;
  std::vector<IndyRow> indy;
};

Reconstruction reconstruct(const fs::path& scratch, const std::vector<std::string>& guide) {
  std::vector<std::string> arguments{"run"};
  arguments.insert(arguments.end(), guide.begin(), guide.end());
  const ProgramResult made = runSynth(scratch, arguments);
  EXPECT_EQ(made.status, 0) << made.err;
  const fs::path run = scratch / "run";
  const ProgramResult r = wgindex::testing::runProgram(run, wgindex::testing::readFile(run / "answers.txt"));
  EXPECT_EQ(r.status, 0) << r.err;
  return {readTruth(run / "truth.txt"), readIndy(run / "indy.dat")};
}

// One reconstructed point beside the truth.
struct Point {
  int k;
  const TruthFile::Row* truth;
  double reconstructed;  // the program's δ
};

// The points nn1 + 1 .. nn2 − 2 that the program reconstructs, after checking
// that indy.dat lists the range at the grid positions the truth predicts.
std::vector<Point> reconstructedPoints(const Reconstruction& r) {
  const int nn1 = r.truth.count("nn1");
  const int nn2 = r.truth.count("nn2");
  EXPECT_EQ(static_cast<int>(r.indy.size()), nn2 - nn1 + 1);
  std::vector<Point> points;
  for (int k = nn1; k <= nn2 && k - nn1 < static_cast<int>(r.indy.size()); ++k) {
    const IndyRow& row = r.indy[static_cast<std::size_t>(k - nn1)];
    const TruthFile::Row& truth = r.truth.rows[static_cast<std::size_t>(k - 1)];
    // indy.dat shows 7 significant digits.
    EXPECT_NEAR(row.x, truth.x, 6e-7 * truth.x) << "grid point " << k;
    if (k > nn1 && k < nn2 - 1) points.push_back({k, &truth, row.reconstructed / 1000.0});
  }
  return points;
}

struct Case {
  const char* name;
  std::vector<std::string> guide;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CleanReconstruction : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { scratch = wgindex::testing::makeScratchDirectory(); }
  void TearDown() override { fs::remove_all(scratch); }
  fs::path scratch;
};

// The error budget of one point of clean data, in index units.
//
// Spline: the interpolating cubic spline's second derivative differs from the
// field's by at most dx²/12·|E⁗| near the point (−dx²/12·E⁗ at the knots,
// +dx²/24·E⁗ midway); the three-point second difference over the increment
// averages E″ with a hat of half-width inc, which adds inc²/12·E⁗. E⁗ is taken
// from the truth's field by the five-point fourth difference over ±2dx, its
// largest magnitude within ±dx of the point, as a share of E at the point.
//
// Rounding: the program stores every smoothed value as a 32-bit float (each
// within 2⁻²⁴ of its magnitude), so the second difference over the increment
// can err by 4·2⁻²⁴/inc² of E; the spline's own stored coefficients and the
// rounding of the samples add as much again: 8·2⁻²⁴/inc².
//
// Both divided by the program's 2·nSub·k², which turns −E″/E into δ; and
// indy.dat's 7 significant digits.
double cleanTolerance(const TruthFile& t, int k) {
  const double dx = t.number("dx_um");
  const double inc = t.number("increment_um");
  const int m = static_cast<int>(std::lround(dx / inc));
  const auto field = [&](int j) { return t.rows[static_cast<std::size_t>(j - 1)].field; };
  const auto fourth = [&](int j) {
    return (field(j - 2 * m) - 4 * field(j - m) + 6 * field(j) - 4 * field(j + m) + field(j + 2 * m)) /
           std::pow(dx, 4);
  };
  double largest = 0.0;
  for (int j = k - m; j <= k + m; ++j) largest = std::max(largest, std::abs(fourth(j)));
  const double spline = (dx * dx + inc * inc) / 12.0 * largest / field(k);
  const double rounding = 8.0 * std::ldexp(1.0, -24) / (inc * inc);
  const double printed = 5e-7 * std::abs(t.rows[static_cast<std::size_t>(k - 1)].ideal);
  return (spline + rounding) / t.number("program_index_scale") + printed;
}

TEST_P(CleanReconstruction, FollowsTheIdealCurveWithinTheSplineAndRoundingErrors) {
  const Reconstruction r = reconstruct(scratch, GetParam().guide);
  const std::vector<Point> points = reconstructedPoints(r);
  ASSERT_GT(points.size(), 50u);
  const double dn = r.truth.number("dn");
  double worst = 0.0;
  for (const Point& p : points) {
    const double error = p.reconstructed - p.truth->ideal;
    EXPECT_LE(std::abs(error), cleanTolerance(r.truth, p.k)) << "grid point " << p.k << " at " << p.truth->x;
    worst = std::max(worst, std::abs(error));
  }
  // Which comes to a few tenths of a percent of dn at the most.
  EXPECT_LT(worst, 0.004 * dn);
}

INSTANTIATE_TEST_SUITE_P(
    Guides, CleanReconstruction,
    ::testing::Values(
        Case{"buried_crystal_intensities",
              {"--lambda", "0.633", "--nsub", "2.2", "--dn", "0.01", "--width", "5", "--centre", "20", "--dx", "0.2",
               "--npts", "200"}},
        // The typical spacing of half a micrometre: the spline's error, growing
        // with dx², dominates.
        Case{"buried_crystal_coarse",
              {"--lambda", "0.633", "--nsub", "2.2", "--dn", "0.01", "--width", "5", "--centre", "50", "--dx", "0.5",
               "--npts", "200"}},
        Case{"buried_crystal_field",
              {"--lambda", "0.633", "--nsub", "2.2", "--dn", "0.01", "--width", "5", "--centre", "20", "--dx", "0.2",
               "--npts", "200", "--field"}},
        Case{"surface_glass",
              {"--lambda", "1.55", "--nsub", "1.5", "--dn", "0.01", "--width", "4", "--centre", "0", "--dx", "0.2",
               "--npts", "150", "--surface"}}),
    [](const auto& info) { return std::string(info.param.name); });

class NoisyReconstruction : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { scratch = wgindex::testing::makeScratchDirectory(); }
  void TearDown() override { fs::remove_all(scratch); }
  fs::path scratch;
};

// Noise of 0.5% of the peak intensity, smoothed with the generator's s: the
// sum of the variances of the amplitudes √I the program takes from the
// samples, which is what an estimate from the data alone aims at. Smoothing
// trades the noise's scatter of the curvature for a bias: the spline flattens
// the field's curvature over its smoothing length, which lowers δ at the
// guide's centre and raises it on the flanks. Neither part follows from the
// numbers the generator knows, since the smoothing length is settled by the
// program's Newton iteration on its multiplier; so these bounds are measured.
// Over seeds 1 to 10 the worst point lay between 2.2% and 4.5% of dn for the
// buried guide and between 2.3% and 7.7% for the surface guide, the
// root-mean-square error between 1.0% and 2.7%; the bounds leave room above
// that, and an unsmoothed or under-smoothed run exceeds them several times.
constexpr double NOISY_WORST = 0.08;
constexpr double NOISY_RMS = 0.03;

TEST_P(NoisyReconstruction, FollowsTheIdealCurveWithinAFewPercentOfDn) {
  const Reconstruction r = reconstruct(scratch, GetParam().guide);
  const std::vector<Point> points = reconstructedPoints(r);
  ASSERT_GT(points.size(), 50u);
  const double dn = r.truth.number("dn");
  double sumSquares = 0.0;
  for (const Point& p : points) {
    const double error = p.reconstructed - p.truth->ideal;
    EXPECT_LE(std::abs(error), NOISY_WORST * dn) << "grid point " << p.k << " at " << p.truth->x;
    sumSquares += error * error;
  }
  EXPECT_LE(std::sqrt(sumSquares / static_cast<double>(points.size())), NOISY_RMS * dn);
}

INSTANTIATE_TEST_SUITE_P(
    Guides, NoisyReconstruction,
    ::testing::Values(
        Case{"buried_crystal",
              {"--lambda", "0.633", "--nsub", "2.2", "--dn", "0.01", "--width", "5", "--centre", "20", "--dx", "0.2",
               "--npts", "200", "--noise", "0.005", "--seed", "1"}},
        Case{"surface_glass",
              {"--lambda", "1.55", "--nsub", "1.5", "--dn", "0.01", "--width", "4", "--centre", "0", "--dx", "0.2",
               "--npts", "150", "--surface", "--noise", "0.005", "--seed", "1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IdealCurve, IsFittedByAGaussianWithThePhysicalNegativeBaseline) {
  const fs::path scratch = wgindex::testing::makeScratchDirectory();
  ASSERT_EQ(runSynth(scratch, {"run", "--lambda", "0.633", "--nsub", "2.2", "--dn", "0.01", "--width", "5", "--centre",
                               "20", "--dx", "0.2", "--npts", "200"})
                .status,
            0);
  const TruthFile t = readTruth(scratch / "run" / "truth.txt");
  fs::remove_all(scratch);
  const double nSub = t.number("n_sub");
  const double neff = t.number("neff");
  const double dn = t.number("dn");
  const double rho = t.number("rho");
  EXPECT_NEAR(rho, std::pow(2.0 * std::numbers::pi / 6.28, 2), 1e-6);
  // ρ(n² − neff²)/(2nSub) = ρ(nSub² − neff²)/(2nSub) + ρ·dn·g + ρ·dn²·g²/(2nSub)
  // with g the Gaussian: a Gaussian on the baseline ρ(nSub² − neff²)/(2nSub),
  // about −(neff − nSub), except for the last term, dn/(2nSub) of the second.
  const double farIdeal = rho * (nSub * nSub - neff * neff) / (2.0 * nSub);
  EXPECT_NEAR(t.number("ideal_far_dn"), farIdeal, 1e-9);
  EXPECT_LT(farIdeal, -0.9 * (neff - nSub));
  const double share = dn / (2.0 * nSub);
  EXPECT_EQ(t.values.at("ideal_fit_converged"), "yes");
  EXPECT_NEAR(t.number("ideal_fit_baseline"), farIdeal, 2 * share * rho * dn);
  EXPECT_NEAR(t.number("ideal_fit_amplitude"), rho * dn, 2 * share * rho * dn);
  EXPECT_NEAR(t.number("ideal_fit_width_um"), 5.0, 2 * share * 5.0);
  EXPECT_NEAR(t.number("ideal_fit_centre_um"), 20.0, 1e-6);
  EXPECT_LT(t.number("ideal_fit_rms"), share * share * dn);
}

}  // namespace
}  // namespace wgindex::synth::testing
