#pragma once
// The text wgindex-advise prints: first the lines for scripts ("s = VALUE",
// "increment = VALUE" and, when there is one, "range = NN1 NN2"), then an
// explanation for people: samples used, estimated noise, how s was chosen and
// what it means, and why the increment and range are what they are.

#include <string>

#include "tools/advise/advice.hpp"
#include "tools/advise/measured_profile.hpp"

namespace wgindex::advise {

std::string adviceReport(const MeasuredProfile& profile, const Advice& advice);

}  // namespace wgindex::advise
