#include "tools/synth/reconstruction_ideal.hpp"

#include "numeric/floating_point.hpp"
#include "runfiles/reconstruction_rules.hpp"

namespace wgindex::synth {

ProgramScale programScale(float lambda, float nSub) {
  ProgramScale s;
  s.waveNumber = round32(ext(runfiles::TWO_PI_AS_USED) / lambda);
  s.indexScale = round32(ext(nSub) * s.waveNumber * s.waveNumber * 2.0L);
  return s;
}

double idealIndexDifference(double n, double neff, double k0, const ProgramScale& scale) {
  // The curvature −E″/E of the true field, over the program's scale.
  return k0 * k0 * (n * n - neff * neff) / scale.indexScale;
}

}  // namespace wgindex::synth
