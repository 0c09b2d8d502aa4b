#pragma once
// The background under a line, from its far tails (line_regions.hpp).
//
// BackgroundShape::Line (the default): the straight line through each far
// tail's median, placed at that tail's middle sample. Medians, because a
// spike, a hot pixel left in a table or the mode's own far wing moves them
// less than a mean; a line, because a background that varies smoothly
// across the guide (stray light, a sensor's gradient) is a slope to first
// order, and one level on each side is what a slope under the mode needs. A
// background that also varies along the stripe is a plane across the band;
// the band's average of a plane is again a line across it, so the line is
// fitted on the average. The line needs MIN_SIDE_SAMPLES in each tail; with
// fewer on a side it is the constant below instead, and `shape` says so.
//
// BackgroundShape::Constant: the median of both tails' samples together.
//
// The sides' own medians are recorded either way: they show a slope whether
// or not one is subtracted.

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/prepare/line_regions.hpp"
#include "tools/prepare/prepare_line.hpp"

namespace wgindex::prepare {

inline constexpr int32_t MIN_SIDE_SAMPLES = 8;

struct BackgroundFit {
  BackgroundShape shape = BackgroundShape::Constant;  // as fitted
  std::optional<double> leftMedian, rightMedian;      // of each tail that has samples
  double level = 0.0;  // at sample 0
  double slope = 0.0;  // per sample
  double at(double k) const { return level + slope * k; }
};

BackgroundFit fitBackground(const std::vector<double>& line, const LineTails& tails, BackgroundShape shape);

}  // namespace wgindex::prepare
