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
//      samples (the mode solver of wgindex-synth), scaled to the measurement
//      by least squares (as intensities or field amplitudes, as the run read
//      them).
//   2. Each of R copies adds to that model every sample's residual about it
//      with a random sign (a wild bootstrap: each sample keeps its own noise
//      level, which for intensities depends on the intensity; intensities that
//      would go negative read 0). The signs are drawn once and reused for every
//      candidate, so that the copies' mean changes smoothly with the guide.
//   3. The program reconstructs each copy with the run's answers, and the copy
//      is refitted as the run was (free baseline, or fixed by neff).
// Newton steps on the guide (dn, ln w, c; with a fixed neff, dn follows from
// the mode condition and ln w, c are sought) bring the copies' mean refit
// (A, ln w, c; or ln w, c) onto the run's, with the derivatives taken once by
// differences at the start. The covariance of the guide is the copies'
// scatter carried back through those derivatives: J⁻¹ Σ J⁻ᵀ.
//
// Throws FitFailure when the copies at the start give fewer than two refits or
// no mode exists for a candidate.

#include <cstdint>
#include <string>

#include "tools/refit/refit_run.hpp"
#include "tools/refit/run_measurement.hpp"

namespace wgindex::refit {

struct CalibrationRequest {
  int32_t copies = 0;
  uint64_t seed = 1;
  std::string program;
  bool surface = false;
  double lambda = 0.0;  // µm
  RunMeasurement measurement;
  RefitRequest refit;  // nSub, neff and starts for the copies' refits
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
};

CalibratedGuide calibrateGuide(const RefitSummary& run, const CalibrationRequest& request);

}  // namespace wgindex::refit
