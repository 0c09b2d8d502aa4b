/*
 * Turns the bytes of a text file into lines, fields and finite doubles. Lines and fields are views
 * into the caller's buffer, not copies, so the string they were cut from must outlive them.
 */
#include "tools/refit/text_fields.hpp"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>

#include "tools/refit/input_error.hpp"

namespace wgindex::refit {

std::vector<std::string_view> splitLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // Without a final LF, end is npos and end + 1 would wrap to 0: nothing would be removed and
    // the loop would never finish.
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
  }
  return lines;
}

std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (true) {
    i = line.find_first_not_of(" \t", i);
    if (i == std::string_view::npos) return fields;
    const std::size_t end = line.find_first_of(" \t", i);
    // In " 1.0  2.0" the first field runs from 1 to 4, and the next search starts at 4 and skips
    // to 6.
    fields.push_back(line.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
    if (end == std::string_view::npos) return fields;
    i = end;
  }
}

bool parseNumber(std::string_view token, double& value) {
  // from_chars takes no leading '+'; the program never writes one, but a
  // hand-edited file may.
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  double parsed = 0.0;
  const auto [end, error] =
      std::from_chars(token.data(), token.data() + token.size(), parsed, std::chars_format::general);
  // from_chars stops at the first character it cannot use, so "2.2abc" yields 2.2 but fails the
  // end check. It also reads "inf" and "nan", which isfinite refuses. On failure the caller's
  // value is left as it was.
  if (error != std::errc() || end != token.data() + token.size() || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

std::string readWholeFile(const std::string& path) {
  // Binary mode keeps CR LF as stored, leaving line ends to splitLines.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError(path + ": cannot be opened");
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw InputError(path + ": cannot be read");
  return bytes;
}

}  // namespace wgindex::refit
