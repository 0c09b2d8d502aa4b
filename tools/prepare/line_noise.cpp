/*
 * Fills the NoiseModel of a prepared line and turns it into a sigma per sample. The model comes
 * either from the far tails alone or from the band's spread, and then carries the ratio that
 * disagreementWarning later reports. Coefficients a and b are variances, so square roots are taken
 * only on the way out.
 */
#include "tools/prepare/line_noise.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace wgindex::prepare {
namespace {

std::string shown(double v) {
  std::ostringstream text;
  text << v;
  return text.str();
}

}  // namespace

// Squares the sigmas into variances; averaging binFactor samples divides the variance by it:
// averaged 0.2 and a factor of 4 give runA 0.04 / 4 = 0.01, a sigma of 0.1.
NoiseModel tailsModel(const NoiseFacts& noise, int32_t tailSamples, int32_t lines, int32_t binFactor) {
  NoiseModel m;
  m.method = "tails";
  m.a = noise.oneLine * noise.oneLine;
  m.runA = noise.averaged * noise.averaged / binFactor;
  m.fitSamples = tailSamples;
  m.lines = lines;
  return m;
}

NoiseModel spreadModel(const AveragedBand& average, const NoiseFacts& noise, int32_t binFactor) {
  NoiseModel m;
  m.method = "band spread";
  m.a = average.noise->a;
  m.b = average.noise->b;
  const RunNoise run = runNoise(*average.noise, average.shifts, average.scales, binFactor);
  m.runA = run.a;
  m.runB = run.b;
  m.fitSamples = average.noise->used;
  m.lines = average.noiseLines;
  // Taken at a bin factor of 1, because noise.averaged is the noise of the average before binning.
  const double tails = std::sqrt(runNoise(*average.noise, average.shifts, average.scales, 1).a);
  m.tailRatio = noise.averaged > 0.0 ? tails / noise.averaged : tails > 0.0 ? INFINITY : 1.0;
  m.agreementFactor = agreementFactor(noise.tailPairs);
  m.agrees = m.tailRatio <= m.agreementFactor && m.tailRatio >= 1.0 / m.agreementFactor;
  return m;
}

std::vector<double> sampleSigmas(const NoiseModel& m, const std::vector<float>& samples) {
  std::vector<double> sigma;
  sigma.reserve(samples.size());
  for (const float y : samples) sigma.push_back(std::sqrt(std::max(0.0, m.runA + m.runB * std::max(0.0f, y))));
  return sigma;
}

std::string disagreementWarning(const NoiseFacts& n) {
  // With no tail noise the ratio can be infinite, and 0 times infinity is no number, so that case
  // has its own words.
  const std::string figures =
      n.averaged > 0.0 ? shown(n.averaged * n.model.tailRatio) + " per sample of the average in the far tails, their "
                                                                  "neighbouring differences " +
                             shown(n.averaged) + " (a ratio of " + shown(n.model.tailRatio) + ", beyond " +
                             shown(n.model.agreementFactor) + ")"
                       : std::string("noise in the far tails, where their neighbouring differences find none");
  return "the noise model gives " + figures +
         ": noise that the lines share, or that changes slowly along them, is seen by one and not the other; the "
         "samples' sigma follows the model";
}

}  // namespace wgindex::prepare
