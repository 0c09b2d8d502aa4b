#pragma once
// The refit of the reconstructed index profile: the Gaussian of GaussianCurve
// by least squares from every start it is given and from a start of its own,
// keeping the best fit.
//
// gridStart(points, fixedBaseline) scans centres at the points' positions and
// widths on a geometric ladder from twice the closest spacing to twice the
// stretch covered; for each pair the baseline and amplitude enter linearly and
// are solved exactly (the amplitude alone when the baseline is fixed). It
// returns the pair with the least sum of squares as GaussianCurve parameters:
// a start near the global minimum whatever the program's own fit did.
//
// refitProfile(points, starts, fixedBaseline) runs fitCurve from each given
// start and from gridStart, with the baseline held at fixedBaseline when one is
// given, and returns the converged fit of least sum of squares (converged false
// when none converged), which start it came from, and how every start ended.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/guide/gaussian_fit.hpp"

namespace wgindex::refit {

using guide::CurveFit;
using guide::GaussianCurve;
using guide::Point;

using GaussianParameters = std::array<double, 4>;  // in GaussianCurve's order

struct StartValues {
  std::string origin;
  GaussianParameters parameters{};
};

struct StartOutcome {
  StartValues start;
  GaussianParameters end{};  // where the fit stopped
  bool converged = false;
  bool determined = false;  // the covariance exists: no parameter is free to drift
  double rss = 0.0;
  std::string solverReport;
};

struct ProfileRefit {
  CurveFit fit;
  std::string origin;
  std::vector<StartOutcome> outcomes;
};

GaussianParameters gridStart(std::span<const Point> points, std::optional<double> fixedBaseline);

ProfileRefit refitProfile(std::span<const Point> points, std::vector<StartValues> starts,
                          std::optional<double> fixedBaseline);

}  // namespace wgindex::refit
