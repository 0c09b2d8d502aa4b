/*
 * Draws a synthetic frame pixel by pixel from the noise-free light, the sloping dark level and
 * seeded normal noise, then writes the hot pixels over it.
 */
#include "tools/prepare/tests/camera_frames.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace wgindex::prepare::testing {
namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace

double CameraFrame::distance(double x, double y) const {
  const double t = radians(tiltDeg);
  return (y - centre) * std::cos(t) - (x - middle()) * std::sin(t);
}

double CameraFrame::light(double x, double y) const {
  const double t = radians(tiltDeg);
  const double s = (x - middle()) * std::cos(t) + (y - centre) * std::sin(t);
  // u is 1 at half the guide's length from the middle, where an envelope of 0.18 leaves 0.82 of
  // the peak.
  const double u = 2.0 * s / along;
  const double d = distance(x, y) / w;
  return peak * (1.0 - envelope * u * u) * std::exp(-d * d);
}

// Rounding to whole counts adds a uniform error of variance 1/12.
double CameraFrame::sigma(double l) const { return std::sqrt(readSigma * readSigma + gain * l + 1.0 / 12.0); }

Picture drawFrame(const CameraFrame& f) {
  // Seeded per call, so frames that differ only in their hot pixels share the same noise
  // elsewhere.
  std::mt19937_64 engine(f.seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  Picture p = drawPicture(f.along, f.across, 65535.0, [&](int32_t x, int32_t y) {
    const double l = f.light(x, y);
    // Not sigma(): its 1/12 stands for the rounding, which comes after this value.
    return f.dark + f.darkSlope * y + l + std::sqrt(f.readSigma * f.readSigma + f.gain * l) * normal(engine);
  });
  for (const HotPixel& h : f.hot) p.at(h.x, h.y) = h.value;
  return p;
}

}  // namespace wgindex::prepare::testing
