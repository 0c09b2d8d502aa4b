#pragma once
// Everything wgindex-advise suggests for one measured profile, with the
// values as the program will store them when the operator types the texts.
//
// makeAdvice throws InputError when the samples and the spacing give no
// finite advice, and ProgramArithmeticError (tools/common/program_traps.hpp)
// when the program's own smoothing of them with the advised s would end the
// run with a floating-point report.

#include <cstdint>
#include <string>

#include "tools/advise/measured_profile.hpp"
#include "tools/advise/range_hint.hpp"
#include "tools/advise/smoothing_advice.hpp"

namespace wgindex::advise {

struct Advice {
  SmoothingAdvice smoothing;
  std::string sText;          // what to type for s
  float s = 0.0f;             // sText as the program reads it
  std::string incrementText;  // what to type for the increment
  float increment = 0.0f;
  int32_t gridPoints = 0;     // K for that increment
  GridRange range;
};

Advice makeAdvice(const MeasuredProfile& profile);

}  // namespace wgindex::advise
