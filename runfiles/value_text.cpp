#include "runfiles/value_text.hpp"

#include <charconv>

namespace wgindex::runfiles {

std::string floatText(float v) {
  // to_chars gives the shortest text that a correctly rounded reader takes
  // back to v; the program's reader rounds correctly.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, v);
  return {text, result.ptr};
}

}  // namespace wgindex::runfiles
