/*
 * Turns option text into checked values, each refusal a UsageError that names the option. The
 * first two functions step the caller's index onto the value, so its loop goes on from there; the
 * others work on the text alone.
 */
#include "tools/common/option_values.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "tools/tool_errors.hpp"

namespace wgindex::tools {

const std::string& optionValue(const std::vector<std::string>& arguments, std::size_t& i) {
  // Thrown before i moves. Whatever follows is taken as the value, even if it begins with a dash.
  if (i + 1 >= arguments.size()) throw UsageError(arguments[i] + " needs a value");
  return arguments[++i];
}

const std::string& optionName(const std::vector<std::string>& arguments, std::size_t& i, const std::string& what) {
  if (i + 1 >= arguments.size() || arguments[i + 1].empty()) throw UsageError(arguments[i] + " needs " + what);
  return arguments[++i];
}

double finiteNumber(const std::string& option, const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // Empty text needs its own test, as strtod stops at once at its end and gives 0. strtod also
  // reads "inf" and "nan", which isfinite refuses.
  if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v)) {
    throw UsageError(option + " needs a finite number, not '" + text + "'");
  }
  return v;
}

long long wholeNumber(const std::string& option, const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // Out of range, strtoll returns the nearest limit, and only errno tells.
  if (text.empty() || *end != '\0' || errno == ERANGE) {
    throw UsageError(option + " needs a whole number, not '" + text + "'");
  }
  return v;
}

long long wholeNumberWithin(const std::string& option, const std::string& text, long long lo, long long hi) {
  const long long v = wholeNumber(option, text);
  if (v < lo || v > hi) {
    throw UsageError(option + " must lie between " + std::to_string(lo) + " and " + std::to_string(hi) + ", not " +
                     text);
  }
  return v;
}

std::vector<std::string> commaList(const std::string& option, const std::string& text, std::size_t count) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) parts.push_back(part);
  // getline drops an empty last part.
  if (!text.empty() && text.back() == ',') parts.push_back("");
  // "1,2," counts as three parts, the last empty; empty text gives none, so it is refused even for
  // a count of 1.
  if (parts.size() != count) {
    throw UsageError(option + " needs " + std::to_string(count) + " comma-separated values, not '" + text + "'");
  }
  return parts;
}

}  // namespace wgindex::tools
