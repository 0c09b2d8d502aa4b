/*
 * The samples are turned into the program's one-based amplitudes at their positions, the smoothing
 * spline is solved under the program's traps, and its knot values are copied out in sample order.
 */
#include "tools/refit/smoothed_field.hpp"

#include <cmath>
#include <memory>

#include "numeric/floating_point.hpp"
#include "numeric/one_based_array.hpp"
#include "runfiles/sample_position.hpp"
#include "runfiles/value_text.hpp"
#include "smoothing/reinsch_spline.hpp"
#include "tools/common/program_traps.hpp"

namespace wgindex::refit {

std::vector<double> smoothedField(const RunMeasurement& measurement, const std::vector<float>& samples) {
  const int32_t npts = measurement.description.npts;
  const float dx = measurement.description.dx;
  auto xPos = std::make_unique<PointArray>();
  auto yMeas = std::make_unique<PointArray>();
  for (int32_t i = 1; i <= npts; ++i) {
    // Both arrays are filled from index 1 while samples starts at 0, so samples must hold at least
    // npts values.
    const float v = samples[static_cast<std::size_t>(i - 1)];
    (*xPos)(i) = runfiles::samplePosition(i, dx);
    (*yMeas)(i) = measurement.intensities() ? round32(std::sqrt(ext(v))) : v;
  }
  // The spline is allocated before the trapped call, so its owner lies outside the part a jump can
  // skip.
  auto spline = std::make_unique<SmoothingSpline>();
  // Nothing that needs a destructor is made inside: a trap leaves by a jump.
  auto smooth = [&] { spline->init(npts, *xPos, *yMeas, measurement.answers.s); };
  tools::withProgramTraps("the program's smoothing of the samples with s = " + runfiles::floatText(measurement.answers.s),
                          smooth);
  std::vector<double> field;
  // At its own knot a cubic piece reduces to its constant term, so a[i] needs no further
  // evaluation.
  for (int32_t i = 1; i <= npts; ++i) field.push_back(spline->work.a[static_cast<std::size_t>(i)]);
  return field;
}

}  // namespace wgindex::refit
