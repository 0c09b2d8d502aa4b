#pragma once
// The least-squares Gaussian with a free baseline,
//   g(x) = baseline + amplitude · exp(−((x − centre)/width)²),
// through a set of points, by Ceres Solver's Levenberg–Marquardt. The baseline
// is free to go negative, as the physics of a reconstructed profile needs.

#include <vector>

namespace wgindex::synth {

struct Gaussian {
  double baseline = 0.0;
  double amplitude = 0.0;
  double width = 0.0;  // µm, the 1/e half-width of the index term
  double centre = 0.0;
};

struct GaussianFit {
  Gaussian gaussian;
  double rms = 0.0;  // root-mean-square residual at the solution
  bool converged = false;
};

GaussianFit fitGaussian(const std::vector<double>& x, const std::vector<double>& y, const Gaussian& start);

}  // namespace wgindex::synth
