#include "tools/refit/noise_level.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "tools/golden_section.hpp"

namespace wgindex::refit {
namespace {

// The likelihood is unimodal in ln σ; the maximum lies within a factor of ten
// of the root-mean-square deviation (for clamped samples near zero, the
// deviation understates σ by at most √2), and golden-section steps find it to
// far better than the level matters.
constexpr double BRACKET_FACTOR = 10.0;
constexpr int GOLDEN_STEPS = 80;

double logLikelihood(const std::vector<double>& samples, const std::vector<double>& model, bool clamped, double sigma) {
  double sum = 0.0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (clamped && samples[i] == 0.0) {
      // Φ(−m/σ), written with erfc so that it keeps its digits far out.
      sum += std::log(0.5 * std::erfc(model[i] / (sigma * std::sqrt(2.0))));
    } else {
      const double u = (samples[i] - model[i]) / sigma;
      sum += -std::log(sigma) - 0.5 * u * u;
    }
  }
  return sum;
}

}  // namespace

double noiseLevel(const std::vector<double>& samples, const std::vector<double>& model, bool clamped) {
  double squares = 0.0;
  for (std::size_t i = 0; i < samples.size(); ++i) squares += (samples[i] - model[i]) * (samples[i] - model[i]);
  const double rms = std::sqrt(squares / static_cast<double>(samples.size()));
  if (!(rms > 0.0)) return 0.0;
  if (!clamped) return rms;

  const auto value = [&](double logSigma) { return logLikelihood(samples, model, clamped, std::exp(logSigma)); };
  // The most likely sigma: the minimum of the negative log-likelihood.
  const tools::Bracket bracket = tools::goldenSection([&](double logSigma) { return -value(logSigma); },
                                                      std::log(rms / BRACKET_FACTOR),
                                                      std::log(rms * BRACKET_FACTOR), GOLDEN_STEPS);
  return std::exp(bracket.middle());
}

double tailNoiseLevel(const std::vector<double>& samples, const std::vector<double>& model, bool clamped) {
  const double peak = *std::max_element(model.begin(), model.end());
  std::vector<double> tailSamples, tailModel;
  for (std::size_t i = 0; i < model.size(); ++i) {
    if (model[i] < TAIL * peak) {
      tailSamples.push_back(samples[i]);
      tailModel.push_back(model[i]);
    }
  }
  if (tailSamples.size() < FEWEST_TAIL_SAMPLES) return noiseLevel(samples, model, clamped);
  return noiseLevel(tailSamples, tailModel, clamped);
}

double NoiseModel::varianceAt(double y) const { return std::max(a + b * std::max(y, 0.0), 0.0); }

double NoiseModel::sigmaAt(double y) const { return std::sqrt(varianceAt(y)); }

std::vector<double> noisyCopy(const std::vector<double>& model, const std::vector<double>& draw,
                              const NoiseModel& noise, bool clamped) {
  std::vector<double> copy(model.size());
  for (std::size_t i = 0; i < model.size(); ++i) {
    copy[i] = model[i] + noise.sigmaAt(model[i]) * draw[i];
    // A camera records no negative intensity; a measurement without any is
    // taken to be clamped so.
    if (clamped) copy[i] = std::max(copy[i], 0.0);
  }
  return copy;
}

}  // namespace wgindex::refit
