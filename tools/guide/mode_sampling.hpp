#pragma once
// The measured near field that a camera would record of one guided mode:
// the mode of an index profile solved on a grid much finer than the sample
// spacing, over a stretch wide enough that the mode has died out before the
// grid's ends, and sampled at the positions i·dx, i = 1..npts.

#include <stdexcept>
#include <vector>

#include "tools/guide/index_profile.hpp"

namespace wgindex::guide {

// The mode asked for does not exist or cannot be resolved.
class NoSuchMode : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SampledMode {
  int guidedCount = 0;
  std::vector<double> guidedIndices;  // every guided mode, fundamental first, when asked
  double neff = 0.0;                  // of the mode sampled
  // The field at i·dx for i = 1..npts (element i − 1), scaled so that the
  // sample of largest magnitude is +1.
  std::vector<double> samples;
  // The fine solution, scaled like the samples: nodes at (firstNode + j)·step.
  double step = 0.0;
  long firstNode = 0;
  std::vector<double> field;

  // The field at any x inside the fine grid, by cubic interpolation.
  double fieldAt(double x) const;
};

struct SamplingRequest {
  double lambda = 0.0;  // µm
  double dx = 0.0;      // µm
  int npts = 0;
  int order = 0;  // 0 = fundamental
  // Fine nodes per sample spacing; 0 lets the sampler choose from the guide.
  int nodesPerSample = 0;
  // Whether every guided mode's effective index is wanted (guidedIndices):
  // each costs a search of its own over the fine grid, which is slow on the
  // long grids of guides near cut-off. Without it only the count is known.
  bool listGuidedModes = true;
};

SampledMode sampleGuidedMode(const IndexProfile& profile, const SamplingRequest& request);

}  // namespace wgindex::guide
