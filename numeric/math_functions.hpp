#pragma once
// Square root and exponential in extended precision, checking their arguments
// themselves: a negative square-root argument ends the run with M6201, an
// exponential beyond the extended range with M6203 (exit status 1); the
// exponential of a very negative argument is 0.

namespace wgindex {

long double checkedSqrt(long double x);
long double checkedExp(long double x);

}  // namespace wgindex
