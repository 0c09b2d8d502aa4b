#pragma once
// A number in a tool's message, as a stream shows it by default: six
// significant digits, an exponent where it needs one ("0.633", "1e+20",
// "3.40282e+38").

#include <sstream>
#include <string>

namespace wgindex::tools {

inline std::string shownNumber(double v) {
  std::ostringstream text;
  text << v;
  return text.str();
}

}  // namespace wgindex::tools
