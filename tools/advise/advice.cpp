#include "tools/advise/advice.hpp"

#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "textio/real_syntax.hpp"
#include "tools/advise/grid_increment.hpp"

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

// Shortest decimal that the program reads back as exactly v.
std::string floatText(float v) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, v);
  return {text, result.ptr};
}

float asProgramReads(const std::string& text) {
  float value = 0.0f;
  if (parseReal(text, value) != 0) throw std::logic_error("the program cannot read '" + text + "'");
  return value;
}

}  // namespace

Advice makeAdvice(const MeasuredProfile& profile) {
  Advice advice;
  advice.smoothing = adviseSmoothing(profile);
  advice.sText = sText(advice.smoothing.s);
  advice.s = asProgramReads(advice.sText);
  advice.increment = suggestIncrement(profile.dx, profile.x.front(), profile.x.back());
  advice.incrementText = floatText(advice.increment);
  advice.gridPoints = gridPointCount(profile.x.front(), profile.x.back(), advice.increment);
  advice.range = brightRange(profile, advice.s, advice.increment, advice.smoothing.noise.value);
  return advice;
}

}  // namespace wgindex::advise
