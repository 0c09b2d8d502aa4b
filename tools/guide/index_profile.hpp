#pragma once
// Refractive-index profiles of planar guides across their depth x (µm), as the
// mode solver needs them: n² at the nodes of a fine grid, the indices far out on
// either side (which decide whether a mode is guided and how fast it decays),
// and the stretch outside which the index no longer changes.
//
// The fine grid has nodes at every multiple of its step, and its step divides
// the sample spacing, so a jump of the index at 0 or at a multiple of the
// sample spacing always falls on a node.

#include <functional>

namespace wgindex::guide {

struct IndexProfile {
  // n(x) away from any jump.
  std::function<double(double)> index;
  // n² at a node of a grid of the given step. A node on a jump of the index
  // (to within rounding of the node position) takes the mean of n² on both
  // sides: this keeps the three-point scheme second order for TE modes, whose
  // field and slope are continuous there.
  std::function<double(double x, double step)> indexSquaredAtNode;
  double leftIndex = 1.0;   // index for x < guideLo
  double rightIndex = 1.0;  // index for x > guideHi
  double peakIndex = 1.0;   // highest index anywhere
  double guideLo = 0.0;
  double guideHi = 0.0;

  // The higher of the two far indices: a mode is guided when its effective
  // index lies above it.
  double claddingIndex() const { return leftIndex > rightIndex ? leftIndex : rightIndex; }
};

// n(x) = nSub + dn·exp(−((x − centre)/width)²); buried in substrate, or with air
// (n = 1) above the surface x = 0.
struct GaussianGuide {
  double nSub = 0.0;
  double dn = 0.0;
  double width = 0.0;
  double centre = 0.0;
  bool surface = false;
};

IndexProfile gaussianProfile(const GaussianGuide& guide);

// A symmetric step-index slab: the core index for |x − centre| < halfWidth, the
// cladding index elsewhere.
IndexProfile slabProfile(double coreIndex, double claddingIndex, double centre, double halfWidth);

}  // namespace wgindex::guide
