#pragma once
// Reader of the captured console output of a run (its standard output).
//
// Takes from it, wherever they stand among the run's other lines:
//   parameters      the parameter table: the four values of the line that
//                   follows the heading " space      waveguide  lightwave
//                   substrate " (increment, depth, wavelength, substrate index);
//   programFit      the result table: the four values of the line that follows
//                   the heading " center of  refractive  distrib.  substrat "
//                   (centre, index difference, distribution length, baseline);
//   finalParameters the last value shown for each of x( 1) to x( 4), the fit's
//                   final point (baseline, index difference, width coefficient
//                   1/w², centre);
//   reconstruction  every line of three numbers after the range question and
//                   before the result table: position, 1000 · deltaN and the
//                   smoothed field of each point the reconstruction computed.
// A value shown as asterisks (too wide for its field) is absent. When a table
// occurs more than once, the last one counts, as indy.dat is the last run's.
// Throws InputError, naming the file, when it cannot be read or holds none of
// these tables.

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace wgindex::refit {

struct ReconstructedPoint {
  double x = 0.0;
  double deltaN1000 = 0.0;
  double field = 0.0;
};

struct ConsoleLog {
  // increment, depth, wavelength, substrate index
  std::array<std::optional<double>, 4> parameters;
  // centre, index difference, distribution length, baseline
  std::array<std::optional<double>, 4> programFit;
  std::array<std::optional<double>, 4> finalParameters;
  std::vector<ReconstructedPoint> reconstruction;

  std::optional<double> nSub() const { return parameters[3]; }
  std::optional<double> lambda() const { return parameters[2]; }
};

ConsoleLog readConsoleLog(const std::string& path);

}  // namespace wgindex::refit
