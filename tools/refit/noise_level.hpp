#pragma once
// The noise of a measurement's samples: its level about a model of it, the
// model of the noise the calibration's copies get, and a copy drawn with it.
//
// noiseLevel(samples, model, clamped) returns the σ of independent Gaussian
// noise of one level on every sample, by maximum likelihood given the model.
// With clamped, a sample of exactly 0 is taken as one whose model plus noise
// fell below 0 and was recorded as 0, as a camera records no negative
// intensity (the likelihood of such a sample is Φ(−model/σ)); without, every
// sample counts with its value. Returns 0 when the samples equal the model.
//
// NoiseModel is the variance of a sample whose noiseless value is y,
// σ²(y) = a + b·y (y below 0 counting as 0): a the read noise and the
// background's, b the shot noise's rise with the light, in the units of the
// samples (a squared). `source` says where it was had: NOISE_FROM_PREPARE_RECORD
// (the model wgindex-prepare fitted to the spread of the band's lines, carried
// through the averaging and the binning to dfield.dat's samples) or
// NOISE_FROM_RUN_SAMPLES (one level for every sample, b = 0, from the run's
// own samples where the mode has died out).
//
// noisyCopy(model, draw, noise, clamped) is a copy of the measurement:
// model[i] + σ(model[i]) · draw[i], draw standard normal deviates, each
// value below 0 set to 0 when clamped.

#include <string>
#include <string_view>
#include <vector>

#include "runfiles/run_files.hpp"

namespace wgindex::refit {

double noiseLevel(const std::vector<double>& samples, const std::vector<double>& model, bool clamped);

inline constexpr std::string_view NOISE_FROM_PREPARE_RECORD = runfiles::PREPARE_RECORD;
inline constexpr std::string_view NOISE_FROM_RUN_SAMPLES = "run's samples";

struct NoiseModel {
  double a = 0.0;
  double b = 0.0;
  std::string source;

  double sigmaAt(double y) const;
};

std::vector<double> noisyCopy(const std::vector<double>& model, const std::vector<double>& draw,
                              const NoiseModel& noise, bool clamped);

}  // namespace wgindex::refit
