#pragma once
// An index profile known only at points, as a reconstruction gives it, for
// the mode solver: n(x) between the points by linear interpolation, and
// beyond them continued into the substrate along the shape of a model guide.
//
// sampledProfile(points, tail) takes the points in increasing x (at least
// two) and a model profile `tail` (the calibrated guide, say) whose far
// indices are the substrate's (and air's above a surface). Beyond the last
// point n(x) = nSub + (n_last − nSub)·min(1, t(x)/t(x_last)), with
// t(x) = tail.index(x) − nSub the model's excess over the substrate, and
// likewise before the first point; so the continuation joins the points
// without a jump, falls off as the model does, and never rises above the
// point it starts from. A side where the model has air (tail.leftIndex below
// its right index: a surface guide, air for x < 0) keeps the air: from the
// surface to the first point the first point's index is held, and at the
// surface node the mean of n² on both sides is taken, as for every jump.
// Throws std::invalid_argument for fewer than two points or points out of
// order.

#include <vector>

#include "tools/guide/index_profile.hpp"

namespace wgindex::guide {

struct ProfilePoint {
  double x = 0.0;  // µm
  double n = 0.0;
};

IndexProfile sampledProfile(std::vector<ProfilePoint> points, const IndexProfile& tail);

}  // namespace wgindex::guide
