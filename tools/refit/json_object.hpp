#pragma once
// The JSON of refit.json: values as text, and objects whose members are
// written one a line at a depth (two blanks a level), or on one line, in the
// order added.
// A number that is not finite is null; text is quoted with its quotes,
// backslashes and control characters escaped.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wgindex::refit::json {

std::string number(double v);
std::string number(const std::optional<double>& v);
std::string whole(long long v);
std::string truth(bool v);
std::string text(const std::string& s);
inline constexpr const char* NONE = "null";

class Object {
 public:
  Object& add(const std::string& key, std::string value) {
    members_.emplace_back(key, std::move(value));
    return *this;
  }
  std::string text(int depth) const;
  // On one line: {"value": 1, "sigma": 2}.
  std::string inlineText() const;

 private:
  std::vector<std::pair<std::string, std::string>> members_;
};

}  // namespace wgindex::refit::json
