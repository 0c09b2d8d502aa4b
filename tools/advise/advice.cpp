#include "tools/advise/advice.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "runfiles/value_text.hpp"
#include "smoothing/grid_resampling.hpp"
#include "textio/real_syntax.hpp"
#include "tools/common/increment_rule.hpp"

namespace wgindex::advise {
namespace {

// s to four significant digits: the index curve changes visibly only when s
// changes by a few per cent.
constexpr int S_DIGITS = 4;

std::string sText(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*g", S_DIGITS, s);
  return text;
}

float asProgramReads(const std::string& text) {
  float value = 0.0f;
  if (parseReal(text, value) != 0) throw std::logic_error("the program cannot read '" + text + "'");
  return value;
}

// Samples or a spacing out of all proportion can carry the double arithmetic
// of the advice beyond its range, or s beyond what the program stores.
void requireUsable(const SmoothingAdvice& a) {
  const bool usable = std::isfinite(a.s) && a.s < std::numeric_limits<float>::max() &&
                      std::isfinite(a.noise.value) && std::isfinite(a.peak);
  if (!usable) {
    throw InputError("dfield.dat's samples at xdat's spacing give no usable advice (s = " + sText(a.s) +
                     ", noise " + sText(a.noise.value) + "): the values are out of all proportion");
  }
}

}  // namespace

Advice makeAdvice(const MeasuredProfile& profile) {
  Advice advice;
  advice.smoothing = adviseSmoothing(profile);
  requireUsable(advice.smoothing);
  advice.sText = sText(advice.smoothing.s);
  advice.s = asProgramReads(advice.sText);
  advice.increment = tools::incrementForSpacing(profile.dx, profile.x.front(), profile.x.back());
  advice.incrementText = runfiles::floatText(advice.increment);
  advice.gridPoints = countGrid(profile.x.front(), profile.x.back(), advice.increment).points;
  advice.range = brightRange(profile, advice.s, advice.increment, advice.smoothing.noise.value,
                             advice.smoothing.smoothingLength);
  return advice;
}

}  // namespace wgindex::advise
