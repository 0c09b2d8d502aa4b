#pragma once
// Hooke-Jeeves pattern search over the four Gaussian parameters, with a report
// and a go-on question on the console after every 100th pattern move and at most
// 1001 pattern moves.

#include <cstdint>

#include "fit/gauss_misfit.hpp"
#include "textio/one_based_array.hpp"

namespace wgindex {

using GaussVector = OneBasedArray<float, 4>;

// The run's data that the fit works on.
struct FitData {
  MisfitData misfit;
  GaussVector& gaussParam;       // start values in, fitted values out
  const GaussVector& gaussStep;  // initial steps
  float& chi2;                   // misfit of the final point out
};

// Stores 4 into count and uses it as the number of parameters.
void gaussFit(int32_t& count, const FitData& data);

}  // namespace wgindex
