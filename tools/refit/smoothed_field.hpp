#pragma once
// The smoothed field of a run at its sample positions: the program's own
// smoothing spline (smoothing/reinsch_spline.hpp) through the amplitudes the
// program takes from the samples (the square root of an intensity, rounded to
// 32 bits, as it forms it) with the run's s, evaluated at its knots i·dx.
//
// splin.dat shows the smoothed field only at the first npts points of the
// resampled grid, which with an increment below the spacing cover the first
// part of the samples alone; the tails of the mode, where its decay into the
// substrate is seen, lie beyond. The spline is the same, so its values at the
// knots are the run's smoothed field there.
//
// smoothedField(measurement, samples) takes the samples in dfield.dat's units
// (those of the measurement, or of a copy of it) and returns the smoothed
// amplitude at sample i (element i − 1). Runs under the program's traps:
// throws tools::ProgramArithmeticError where a run would end with an M-report.

#include <vector>

#include "tools/refit/program_runner.hpp"

namespace wgindex::refit {

std::vector<double> smoothedField(const RunMeasurement& measurement, const std::vector<float>& samples);

}  // namespace wgindex::refit
