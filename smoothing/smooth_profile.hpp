#pragma once
// Smoothing cubic spline (Reinsch, unit weights) through the measured samples,
// resampled on the operator's grid. Asks for the smoothing parameter s and the
// increment, which replaces dx.

#include <cstdint>

#include "numeric/one_based_array.hpp"

namespace wgindex {

void smoothProfile(int32_t& npts, const PointArray& xPos, const PointArray& yMeas,
                   PointArray& xSmooth, PointArray& ySmooth, float& dx, float& smoothCount);

}  // namespace wgindex
