#pragma once
// The minimum of a score over the smoothing multiplier p, searched in log10 p:
// a grid brackets the least grid value (scores of cross-validation may have
// more than one dip; the grid finds the deepest), then golden sections
// narrow the bracket of its two neighbours.
//
// Accepts 0 < low < high, both finite (std::domain_error otherwise); the
// minimum is looked for strictly inside the grid,
// so a score that keeps falling towards an end returns the grid point next to
// that end.

#include <functional>

namespace wgindex::advise {

double minimiseOverMultiplier(const std::function<double(double)>& score, double low, double high,
                              int gridPerDecade);

}  // namespace wgindex::advise
