#pragma once
// The Gaussian of wgindex-refit, drawn over the program's own fit when the run
// directory holds its refit.json.
//
// readRefit takes amplitude.value, width.value, baseline.value and the
// centre's program_x (its value is in the measurement's coordinate) from the
// text of refit.json (runfiles/refit_record.hpp); nothing when the record
// says "refitted": false (no fit converged); InputError, naming the file and
// the key, when one is missing or not a number, or the width is 0. The centre
// is in wgindex's x. refitCurve
// evaluates 1000 (B + A exp(-((x - c)/w)^2)) at the positions of the
// program's model curve, the points of the fitted range on the grid, which
// are in the picture's coordinate u = x + offset (plot_data.hpp); InputError
// when a value is beyond the range of doubles. refitSummaries gives the
// summaries of refit.json's surface and self_check, in that order, where the
// refit wrote them (the surface's n(0) and the self-check's verdict), for the
// index panel's note.

#include <optional>
#include <string>
#include <vector>

#include "tools/plot/plot_data.hpp"

namespace wgindex::plot {

struct RefitGaussian {
  double amplitude = 0.0;
  double width = 0.0;
  double centre = 0.0;
  double baseline = 0.0;
};

std::optional<RefitGaussian> readRefit(const std::string& text, const std::string& name);
Curve refitCurve(const RefitGaussian& g, const Curve& model, double offset);
std::vector<std::string> refitSummaries(const std::string& text);

}  // namespace wgindex::plot
