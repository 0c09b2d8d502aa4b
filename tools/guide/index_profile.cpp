#include "tools/guide/index_profile.hpp"

#include <algorithm>
#include <cmath>

namespace wgindex::guide {
namespace {

// Beyond six widths the Gaussian term is below 3e-16 of dn: the index is the
// substrate's to double precision.
constexpr double GAUSSIAN_REACH = 6.0;

double meanOfSquares(double a, double b) { return 0.5 * (a * a + b * b); }

// Node positions are products j·step, so a node meant to sit on a jump may miss
// it by a few units in the last place.
bool onJump(double distance, double step) { return std::abs(distance) < 1e-6 * step; }

}  // namespace

IndexProfile gaussianProfile(const GaussianGuide& g) {
  const auto bulk = [g](double x) {
    const double u = (x - g.centre) / g.width;
    return g.nSub + g.dn * std::exp(-u * u);
  };
  IndexProfile p;
  p.rightIndex = g.nSub;
  p.guideHi = g.centre + GAUSSIAN_REACH * g.width;
  if (g.surface) {
    p.index = [bulk](double x) { return x < 0.0 ? 1.0 : bulk(x); };
    p.indexSquaredAtNode = [bulk](double x, double step) {
      if (onJump(x, step)) return meanOfSquares(1.0, bulk(0.0));
      return x < 0.0 ? 1.0 : bulk(x) * bulk(x);
    };
    p.leftIndex = 1.0;
    p.guideLo = std::min(0.0, g.centre - GAUSSIAN_REACH * g.width);
    p.peakIndex = bulk(std::max(0.0, g.centre));
  } else {
    p.index = bulk;
    p.indexSquaredAtNode = [bulk](double x, double) { return bulk(x) * bulk(x); };
    p.leftIndex = g.nSub;
    p.guideLo = g.centre - GAUSSIAN_REACH * g.width;
    p.peakIndex = bulk(g.centre);
  }
  return p;
}

IndexProfile slabProfile(double coreIndex, double claddingIndex, double centre, double halfWidth) {
  IndexProfile p;
  p.index = [=](double x) { return std::abs(x - centre) < halfWidth ? coreIndex : claddingIndex; };
  p.indexSquaredAtNode = [=](double x, double step) {
    const double d = std::abs(x - centre);
    if (onJump(d - halfWidth, step)) return meanOfSquares(coreIndex, claddingIndex);
    return d < halfWidth ? coreIndex * coreIndex : claddingIndex * claddingIndex;
  };
  p.leftIndex = claddingIndex;
  p.rightIndex = claddingIndex;
  p.peakIndex = coreIndex;
  p.guideLo = centre - halfWidth;
  p.guideHi = centre + halfWidth;
  return p;
}

}  // namespace wgindex::guide
