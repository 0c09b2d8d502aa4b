#pragma once
// Misfit of a Gaussian index distribution against the reconstructed profile:
// the RMS residual over the range nn1..nn2, relative to the magnitude of the mean
// index difference, both averaged with the divisor m = nn2 - nn1.

#include <cstdint>

#include "fit/model_exponentials.hpp"
#include "numeric/one_based_array.hpp"

namespace wgindex {

using ParamVector = OneBasedArray<float, 10>;

// The run's data that the misfit reads and never writes.
struct MisfitData {
  const int32_t& nn1;
  const int32_t& nn2;
  const PointArray& xSmooth;
  const PointArray& deltaN;
};

// count is accepted and never read; x(1)..x(4) are used; result is overwritten
// from the first step on (the sum of squares is accumulated in it).
void gaussMisfit(int32_t& count, const ParamVector& x, float& result, const MisfitData& data);

// The same misfit, bit for bit, taking the Gaussian factors from the fit's store
// when it holds them for (x(3), x(4)) and storing them there otherwise.
void gaussMisfit(int32_t& count, const ParamVector& x, float& result, const MisfitData& data,
                 ModelExponentials& factors);

}  // namespace wgindex
