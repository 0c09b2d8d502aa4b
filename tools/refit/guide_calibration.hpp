#pragma once
// The Gaussian guide whose measurement, through the program's smoothing and
// reconstruction and this refit, reproduces what the run's refit found: an
// estimate that includes the smoothing's share.
//
// The smoothing spline flattens the curvature that the index is taken from, so
// the refit of a reconstructed profile is biased (above all the width, which
// comes out too large) by more than its own 1-sigma, and the bias depends on
// the guide, the noise and s. calibrateGuide() therefore simulates the chain:
//   1. A candidate guide n(x) = nSub + dn·exp(−((x − c)/w)²) (buried, or with
//      air above the surface x = 0) gives its fundamental TE mode at the run's
//      samples (the guide library's mode solver), scaled to the measurement
//      by least squares, as intensities or field amplitudes as the run read
//      them.
//   2. Each of R copies adds Gaussian noise to that model, of the variance
//      σ²(y) = a + b·y of the camera's noise at the model's value y
//      (noise_level.hpp): the model of the run's prepare.json when it has one
//      (the read noise and the shot noise, as they are after the band's
//      averaging and the binning), else one level for every sample, that
//      which the run's samples show where the mode has died out (b = 0, by
//      maximum likelihood). Intensities without a negative sample are taken
//      as clamped at zero, as a camera records them, and the copies are
//      clamped alike. The standard normal draws are made once, from the
//      seed, before any copy runs, and reused for every candidate, so that
//      the copies' mean changes smoothly with the guide.
//   3. The program reconstructs each copy with the run's first five answers,
//      and the copy is refitted as the run was (free baseline, or fixed by
//      neff). The copies are independent runs: up to `jobs` of them run at
//      once (parallel_runs.hpp), as do the mode solutions of the guides a
//      step's differences need, and their results are taken in the copies'
//      order, so that every figure is the same for any number of jobs.
// The guide's coordinates are those of the refit: ρ·dn (as the amplitude is,
// to first order), ln w and c; with a given neff, dn follows from the mode
// condition and ln w and c are sought. A first step assumes the bias at the
// truth equal to that at the run's refit; Newton steps with derivatives taken
// afresh by differences (with the same draws), halved until they bring the
// copies' mean refit nearer, do the rest, until it lies within 5 % of the
// copies' scatter of the run's. The covariance of the guide is that scatter
// carried back through the derivatives, J⁻¹ Σ J⁻ᵀ, with the share of the
// copies' own mean; dn, w, c and neff − nSub follow through their derivatives.
//
// A candidate that gives nothing to compare (it has no mode, or fewer than two
// of its copies give a refit) is left as a step that did not help. Throws
// CalibrationFailure, with every simulation it ran (the candidate, its role,
// what came of it), when the guide of the refit's own parameters gives nothing,
// or the guides a difference step from it do (then no step can be taken).
//
// Beside the guide it returns the noise model the copies got, and what every
// copy of the final simulation that the program ran gave (copy_curves.hpp):
// their scatter at each point is that of the run's own reconstruction, and
// every estimate made from the run can be made from them alike; the 1-sigma
// of the noise each sample of the copies was given (dfield.dat's units, the
// noise model at the final guide's model of the sample); and the simulations
// it ran. A progress function, when given, is told when a simulation starts
// and after every copy of it that ended: the simulation (from 1), the copies
// ended so far (0 at the start) and the copies per simulation. It is called
// on one thread at a time, not always the caller's.

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tools/refit/copy_curves.hpp"
#include "tools/refit/noise_level.hpp"
#include "tools/refit/refit_run.hpp"
#include "tools/refit/program_runner.hpp"

namespace wgindex::refit {

struct CalibrationRequest {
  int32_t copies = 0;
  uint64_t seed = 1;
  std::string program;
  bool surface = false;
  double lambda = 0.0;  // µm
  RunMeasurement measurement;
  RefitRequest refit;  // nSub, neff and starts for the copies' refits
  int32_t jobs = 0;    // copies run at once; 0: as many as availableCores()
  std::function<void(int simulation, int done, int copies)> progress;
};

// One simulation of the search: the candidate guide (its dn unknown, NaN,
// when it had no mode for a given neff), the step it was, and what came of it.
struct CalibrationAttempt {
  std::string role;
  double dn = std::numeric_limits<double>::quiet_NaN();
  double width = 0.0;   // µm
  double centre = 0.0;  // µm, the program's x
  int32_t copies = 0;
  int32_t refits = 0;
  double miss = std::numeric_limits<double>::quiet_NaN();  // the copies' mean refit from the run's, in scatters
  bool gaveNothing = false;
  std::string failure;  // why it gave nothing, or why a copy gave no refit
};

class CalibrationFailure : public FitFailure {
 public:
  CalibrationFailure(const std::string& reason, std::vector<CalibrationAttempt> tried)
      : FitFailure("the calibration found no guide: " + reason), why(reason), attempts(std::move(tried)) {}
  std::string why;
  std::vector<CalibrationAttempt> attempts;
};

struct CalibratedGuide {
  Estimate dn;
  Estimate width;
  Estimate centre;
  Estimate neffMinusNsub;  // sigma 0 when neff was given
  int32_t copies = 0;
  int32_t refits = 0;  // copies of the final guide that gave a refit
  int32_t steps = 0;   // Newton steps taken
  bool settled = false;
  std::string firstFailure;
  NoiseModel noise;                 // the copies' noise
  std::vector<CopyCurve> curves;    // of the final guide's copies
  std::vector<double> sampleNoise;  // 1-sigma of each sample's noise in the copies
  std::vector<CalibrationAttempt> attempts;
};

CalibratedGuide calibrateGuide(const RefitSummary& run, const CalibrationRequest& request);

}  // namespace wgindex::refit
