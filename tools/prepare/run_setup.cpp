/*
 * Turns the prepared line's mode and position facts into the run's description. The geometry is
 * worked out in double, and runDescription narrows to 32-bit reals only as it stores each value.
 */
#include "tools/prepare/run_setup.hpp"

#include <cmath>
#include <numbers>

#include "runfiles/reconstruction_rules.hpp"

namespace wgindex::prepare {

// The centre counts from one pitch, not from 0: unbinned, the first kept sample lies at x = pitch.
// Binned by 2, kept samples 0 and 1 lie at 1.5 and 2.5 pitches, so their bin is centred at 2.
ModeStart modeStart(const PreparedLine& line, double lambda, double nSub) {
  const ModeFacts& m = line.record.mode;
  const PositionFacts& p = line.record.positions;
  ModeStart start;
  // Line sample k lies at the program's x = (k - first - (f - 1) / 2 + f) pitch
  // (prepare_line.hpp: u = x + offset).
  start.centre = (m.peakSample - p.cropFirst - 0.5 * (p.binFactor - 1) + p.binFactor) * p.pitch;
  const double fwhm = (m.coreLast - m.coreFirst + 1) * p.pitch;
  start.halfWidth = fwhm / std::sqrt(2.0 * std::numbers::ln2);
  const double k = runfiles::TWO_PI_AS_WRITTEN / lambda;
  start.indexDifference = 1.0 / (start.halfWidth * start.halfWidth * nSub * k * k);
  return start;
}

runfiles::RunDescription runDescription(const PreparedLine& line, double lambda, double nSub) {
  runfiles::RunDescription d;
  const double dx = line.record.positions.dx;
  d.dx = static_cast<float>(dx);
  d.npts = static_cast<int32_t>(line.samples.size());
  d.guideDepth = static_cast<float>((d.npts - 1) * dx);
  d.lambda = static_cast<float>(lambda);
  d.nSub = static_cast<float>(nSub);
  const ModeStart m = modeStart(line, lambda, nSub);
  // Baseline, index difference, length, centre, in step's order.
  const double start[4] = {0.0, m.indexDifference, m.halfWidth, m.centre};
  const double step[4] = {STEP_SHARE * m.indexDifference, STEP_SHARE * m.indexDifference, STEP_SHARE * m.halfWidth,
                          STEP_SHARE * m.halfWidth};
  for (std::size_t i = 0; i < 4; ++i) {
    d.start[i] = static_cast<float>(start[i]);
    d.step[i] = static_cast<float>(step[i]);
  }
  return d;
}

}  // namespace wgindex::prepare
