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
// tailNoiseLevel(samples, model, clamped) is that level where the mode has
// died out, over the samples whose model lies below TAIL of its peak: there
// no model of the guide differs from the truth by anything the noise would
// not hide, while in the guide a model's misfit would pass for noise. Over
// all samples when fewer than FEWEST_TAIL_SAMPLES lie there.
//
// NoiseModel is the variance of a sample whose noiseless value is y,
// varianceAt(y) = σ²(y) = a + b·y (y below 0 counting as 0; sigmaAt(y) is
// σ): a the read noise and the background's, b the shot noise's rise with the
// light, in the units of the samples (a squared). `source` says where it was had: NOISE_FROM_PREPARE_RECORD
// (the model wgindex-prepare fitted to the spread of the band's lines, carried
// through the averaging and the binning to dfield.dat's samples) or
// NOISE_FROM_RUN_SAMPLES (one level for every sample, b = 0, from the run's
// own samples where the mode has died out).
//
// noisyCopy(model, draw, noise, clamped) is a copy of the measurement:
// model[i] + σ(model[i]) · draw[i], draw standard normal deviates, each
// value below 0 set to 0 when clamped.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "runfiles/run_files.hpp"

namespace wgindex::refit {

inline constexpr double TAIL = 1e-3;
inline constexpr std::size_t FEWEST_TAIL_SAMPLES = 20;

double noiseLevel(const std::vector<double>& samples, const std::vector<double>& model, bool clamped);
double tailNoiseLevel(const std::vector<double>& samples, const std::vector<double>& model, bool clamped);

inline constexpr std::string_view NOISE_FROM_PREPARE_RECORD = runfiles::PREPARE_RECORD;
inline constexpr std::string_view NOISE_FROM_RUN_SAMPLES = "run's samples";

struct NoiseModel {
  double a = 0.0;
  double b = 0.0;
  std::string source;

  double varianceAt(double y) const;
  double sigmaAt(double y) const;
};

std::vector<double> noisyCopy(const std::vector<double>& model, const std::vector<double>& draw,
                              const NoiseModel& noise, bool clamped);

}  // namespace wgindex::refit
