/*
 * Turns index profile rows into comma-separated text and parses such text back, with both
 * directions tied to PROFILE_TABLE_HEADER. Writing rounds each real, so a row read back holds the
 * rounded values. Reading goes line by line: the header must match first, then each line is split,
 * counted and converted field by field, and the first fault throws InputError, so no partial table
 * is returned.
 */
#include "runfiles/profile_table.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace wgindex::runfiles {
namespace {

// Must agree with the names in PROFILE_TABLE_HEADER, the values written per row and the indices 0
// to 6 used by the reader.
constexpr std::size_t FIELDS = 7;

std::string formatted(const char* format, double v) {
  char text[40];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// A NaN or infinity is written as an empty field, just like an absent value, so both read back as
// no value.
std::string optionalField(const std::optional<double>& v, const char* format) {
  return v && std::isfinite(*v) ? formatted(format, *v) : std::string();
}

// Commas separate, so n commas give n + 1 fields: "a,,b" gives three, and an empty line gives one
// empty field. The views point into the caller's text and must not outlive it.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (std::size_t comma = line.find(','); comma != std::string_view::npos; comma = line.find(',', start)) {
    fields.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
  fields.push_back(line.substr(start));
  return fields;
}

[[noreturn]] void refuse(std::string_view name, int line, const std::string& what) {
  throw InputError(std::string(name) + " line " + std::to_string(line) + ": " + what);
}

// With required set, the result holds a value whenever the call returns, which is why the caller
// may dereference it unchecked.
std::optional<double> numberIn(std::string_view field, std::string_view name, int line, const char* column,
                               bool required) {
  if (field.empty()) {
    if (required) refuse(name, line, std::string("no value for ") + column);
    return std::nullopt;
  }
  const std::string text(field);
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // refuse a good value.
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // The whole field must be used up: "1.5x" stops at the x and is refused. "nan" and "inf" parse
  // completely, so they need the finite test.
  if (*end != '\0' || errno == ERANGE || !std::isfinite(v)) {
    refuse(name, line, std::string(column) + " '" + text + "' is not a number");
  }
  return v;
}

}  // namespace

std::string profileTableText(const std::vector<ProfileRow>& rows) {
  std::string text(PROFILE_TABLE_HEADER);
  text += '\n';
  for (const ProfileRow& r : rows) {
    text += formatted("%.6f", r.x) + "," + formatted("%.7g", r.delta) + "," + optionalField(r.n, "%.10g") + "," +
            optionalField(r.nSigma, "%.7g") + "," + (r.trusted ? "1" : "0") + "," +
            optionalField(r.deltaSigma, "%.7g") + "," + formatted("%.6f", r.xProgram) + "\n";
  }
  return text;
}

std::vector<ProfileRow> readProfileTable(const std::string& text, std::string_view name) {
  std::vector<ProfileRow> rows;
  int number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without LF still counts; start then passes the end of the text and the loop
    // stops.
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    ++number;
    if (number == 1) {
      if (line != PROFILE_TABLE_HEADER) refuse(name, 1, "the header is not " + std::string(PROFILE_TABLE_HEADER));
      continue;
    }
    const std::vector<std::string_view> fields = fieldsOf(line);
    if (fields.size() != FIELDS) {
      refuse(name, number, "a row of " + std::to_string(fields.size()) + " fields, not " + std::to_string(FIELDS));
    }
    ProfileRow r;
    r.x = *numberIn(fields[0], name, number, "x_um", true);
    r.delta = *numberIn(fields[1], name, number, "delta", true);
    r.n = numberIn(fields[2], name, number, "n", false);
    r.nSigma = numberIn(fields[3], name, number, "n_sigma", false);
    if (fields[4] != "0" && fields[4] != "1") refuse(name, number, "trusted is '" + std::string(fields[4]) + "', not 0 or 1");
    r.trusted = fields[4] == "1";
    r.deltaSigma = numberIn(fields[5], name, number, "delta_sigma", false);
    r.xProgram = *numberIn(fields[6], name, number, "x_program_um", true);
    rows.push_back(r);
  }
  // Only an empty text gets here with no line counted; a header alone returns no rows.
  if (number == 0) throw InputError(std::string(name) + " is empty");
  return rows;
}

}  // namespace wgindex::runfiles
