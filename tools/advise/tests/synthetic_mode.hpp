#pragma once
// Measured profiles with a known noise: the mode E(x) = sech((x - c) / w),
// peak 1, sampled at i * dx as the program places its samples, with Gaussian
// noise of a given standard deviation on the intensities (negative ones read
// 0, as a detector gives them) or on the field amplitudes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "numeric/floating_point.hpp"
#include "tools/advise/measured_profile.hpp"

namespace wgindex::advise::testing {

struct SyntheticMode {
  float dx = 0.2f;
  int32_t npts = 300;
  double centre = 30.0;
  double width = 2.5;
  double noise = 0.0;  // standard deviation, relative to the peak
  bool intensities = true;
  uint32_t seed = 1;
};

inline double modeField(const SyntheticMode& m, double x) { return 1.0 / std::cosh((x - m.centre) / m.width); }

inline MeasuredProfile syntheticProfile(const SyntheticMode& m) {
  std::mt19937 engine(m.seed);
  // Unit draws scaled, so that clean samples (noise 0) need no distribution
  // of deviation 0.
  std::normal_distribution<double> unit(0.0, 1.0);
  MeasuredProfile p;
  p.dx = m.dx;
  p.npts = m.npts;
  p.intensities = m.intensities;
  for (int32_t i = 1; i <= m.npts; ++i) {
    const float x = round32(static_cast<long double>(i) * m.dx);
    const double e = modeField(m, x);
    const double n = m.noise * unit(engine);
    const auto value = static_cast<float>(m.intensities ? std::max(e * e + n, 0.0) : e + n);
    p.x.push_back(x);
    p.raw.push_back(value);
    p.amplitude.push_back(m.intensities ? round32(std::sqrt(ext(value))) : value);
  }
  return p;
}

// The files the program reads for such a profile: xdat (13 lines) and
// dfield.dat with the samples as read.
inline std::string xdatText(const MeasuredProfile& p) {
  return std::to_string(p.dx) + "\n100\n" + std::to_string(p.npts) + "\n0.633\n2.2\n0\n0.001\n3\n30\n0.0001\n0.0001\n0.3\n0.3\n";
}

inline std::string dfieldText(const MeasuredProfile& p) {
  std::string text;
  char line[40];
  for (float v : p.raw) {
    std::snprintf(line, sizeof line, "%.9g\n", static_cast<double>(v));
    text += line;
  }
  return text;
}

}  // namespace wgindex::advise::testing
