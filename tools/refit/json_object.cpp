/*
 * Builds JSON by joining text. The free functions each return one finished value, and an object
 * stores such values and writes them out unchanged, so a caller must quote strings with text()
 * before adding them and render a nested object at its own depth.
 */
#include "tools/refit/json_object.hpp"

#include <cmath>
#include <cstdio>

namespace wgindex::refit::json {

std::string number(double v) {
  if (!std::isfinite(v)) return NONE;
  char t[40];
  std::snprintf(t, sizeof t, "%.10g", v);
  return t;
}

std::string number(const std::optional<double>& v) { return v ? number(*v) : NONE; }

std::string whole(long long v) { return std::to_string(v); }

std::string truth(bool v) { return v ? "true" : "false"; }

std::string text(const std::string& s) {
  std::string quoted = "\"";
  // Taken as unsigned so that bytes from 0x80 up, as in UTF-8, are not negative and mistaken for
  // control characters; they pass unchanged.
  for (const unsigned char c : s) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      quoted += escape;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

std::string Object::text(int depth) const {
  const std::string inner(static_cast<std::size_t>(2 * (depth + 1)), ' ');
  std::string t = "{\n";
  for (std::size_t i = 0; i < members_.size(); ++i) {
    // The json:: is needed: inside the class, text names the member function.
    t += inner + json::text(members_[i].first) + ": " + members_[i].second + (i + 1 < members_.size() ? ",\n" : "\n");
  }
  return t + std::string(static_cast<std::size_t>(2 * depth), ' ') + "}";
}

std::string Object::inlineText() const {
  std::string t = "{";
  for (std::size_t i = 0; i < members_.size(); ++i) {
    t += (i > 0 ? ", " : "") + json::text(members_[i].first) + ": " + members_[i].second;
  }
  return t + "}";
}

}  // namespace wgindex::refit::json
