#pragma once
// A camera's frame of a planar guide's mode as a lab records it, with its
// truth known by construction: a horizontal stripe (lines across the guide
// are columns) that may be tilted and dims towards both ends of the guide,
// on a dark level that may slope across the guide, with read and shot noise
// and hot pixels.
//
// The stripe is a Gaussian across the guide, peak * exp(-(d / w)^2), d the
// distance from its middle at right angles to it; along it, at s from the
// frame's middle column, its light is (1 - envelope (2 s / along)^2). Tilted
// by tiltDeg it turns about the frame's middle column at row `centre`, so
// that d = (y - centre) cos t - (x - middle) sin t and s = (x - middle) cos t +
// (y - centre) sin t, in pixels. Pixels are point samples of that light,
// plus dark + darkSlope * y, plus normal noise of variance readSigma^2 + gain
// * light (a camera's read noise, and shot noise at `gain` counts per
// photoelectron), rounded to whole counts and held within 0 ... 65535. Hot
// pixels are then set to their values.

#include <cstdint>
#include <vector>

#include "tools/prepare/tests/test_images.hpp"

namespace wgindex::prepare::testing {

struct HotPixel {
  int32_t x = 0, y = 0;
  uint16_t value = 0;
};

struct CameraFrame {
  int32_t along = 120, across = 300;  // columns, rows
  double centre = 150.0, w = 10.0;    // rows
  double peak = 40000.0, dark = 1500.0, darkSlope = 0.0;
  double envelope = 0.18;
  double tiltDeg = 0.0;
  double readSigma = 400.0, gain = 0.0;
  uint32_t seed = 1;
  std::vector<HotPixel> hot;

  double middle() const { return 0.5 * (along - 1); }
  double distance(double x, double y) const;  // d
  double light(double x, double y) const;   // above the dark level, before noise
  double sigma(double light) const;         // of one pixel: sqrt(readSigma^2 + gain * light + 1/12)
};

Picture drawFrame(const CameraFrame& frame);

}  // namespace wgindex::prepare::testing
