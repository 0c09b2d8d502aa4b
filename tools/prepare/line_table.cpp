/*
 * Reads the whole file into memory, cuts it into rows of text fields, chooses two columns from the
 * header and the first data row, and then converts those two columns to numbers. Text in other
 * columns of later rows is therefore harmless. Columns are 0-based while being chosen and 1-based
 * once in TableFacts, as messages show them. Each row keeps its line number in the file so that
 * later errors can point to it. Equal spacing is checked last, over the complete position column.
 */
#include "tools/prepare/line_table.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

namespace wgindex::prepare {
namespace {

struct TextRow {
  int32_t fileLine = 0;
  std::vector<std::string> fields;
};

std::string fileText(const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) throw InputError("cannot read " + file.string() + ": " + error.message());
  // The size is tested before reading, so an oversized file is refused without being loaded.
  if (size > MAX_TABLE_BYTES) {
    throw InputError(file.string() + ": a table of " + std::to_string(size) + " bytes is beyond what is read (at most " +
                     std::to_string(MAX_TABLE_BYTES) + ")");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) throw InputError("cannot read " + file.string() + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Text made up only of dropped characters gives an empty view. The default set includes the
// carriage return, which removes the rest of a CRLF line end.
std::string_view trimmed(std::string_view text, std::string_view drop = " \t\r\f\v") {
  const std::size_t first = text.find_first_not_of(drop);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(drop) - first + 1);
}

std::vector<std::string> splitFields(std::string_view line, char separator) {
  std::vector<std::string> fields;
  if (separator == ',') {
    for (std::size_t start = 0;;) {
      const std::size_t comma = line.find(',', start);
      // Blanks go first, then quotes, so blanks inside the quotes stay. A quoted comma still
      // separates. Without a further comma the length wraps to a huge value, which substr cuts to
      // the end of the line.
      fields.emplace_back(trimmed(trimmed(line.substr(start, comma - start)), "\""));
      // Empty fields are kept, so that columns keep their numbers: "1,,3" gives three fields and
      // "1,2," an empty third one.
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    return fields;
  }
  std::size_t start = line.find_first_not_of(" \t");
  while (start != std::string_view::npos) {
    // A run of blanks is one separator, so this branch yields no empty fields. At the end of the
    // line end is npos, and the search from there ends the loop.
    const std::size_t end = line.find_first_of(" \t", start);
    fields.emplace_back(line.substr(start, end - start));
    start = line.find_first_not_of(" \t", end);
  }
  return fields;
}

// The rows that hold something, split; the separator follows the first.
std::vector<TextRow> textRows(const std::filesystem::path& file, std::string_view text, char& separator) {
  // Left in place, the mark would become part of the first field and make a number there
  // unreadable.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<TextRow> rows;
  int32_t lineNumber = 0;
  for (std::size_t start = 0; start < text.size();) {
    // The last line may lack its newline; the end of the text then closes it.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = trimmed(text.substr(start, end - start));
    start = end + 1;
    // Counted before the line can be passed over, so that the numbers match the file as an editor
    // shows it.
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;
    // Decided once, by the first row kept, and used for all later rows. A blank stands for tabs as
    // well. A file without such a row leaves separator untouched.
    if (rows.empty()) separator = line.find(',') != std::string_view::npos ? ',' : ' ';
    if (rows.size() > static_cast<std::size_t>(MAX_TABLE_ROWS)) {
      throw InputError(file.string() + ": more than " + std::to_string(MAX_TABLE_ROWS) + " rows");
    }
    rows.push_back({lineNumber, splitFields(line, separator)});
  }
  return rows;
}

std::optional<double> number(std::string_view field) {
  // from_chars accepts a leading minus but not a plus.
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // The whole field has to be used up, so "1.5um" is no number, nor is an empty field. Values out
  // of range and the words "inf" and "nan", which from_chars parses, are refused too.
  if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool allNumbers(const std::vector<std::string>& fields) {
  return std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return number(f).has_value(); });
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which a plain char can hold for bytes above
           // 127.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "'" : ", '") + name + "'";
  return text;
}

// A column chosen by number or header name, 0-based.
int32_t chosenColumn(const std::filesystem::path& file, const std::string& choice, const std::vector<std::string>& header,
                     const char* what) {
  // At most 6 digits, so stoi cannot overflow. Such a choice is a number even where a header bears
  // the same text; a longer run of digits is looked up as a name. Whether the column exists is
  // left to field, which tests it for each row.
  const bool digits = !choice.empty() && choice.size() <= 6 &&
                      std::all_of(choice.begin(), choice.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits) {
    const int32_t column = std::stoi(choice);
    if (column < 1) throw UsageError(std::string("the ") + what + " column is numbered from 1, not " + choice);
    return column - 1;
  }
  if (header.empty()) {
    throw InputError(file.string() + ": the " + what + " column is named '" + choice +
                     "', but the table has no header line; give its number");
  }
  // The exact pass covers the whole header before case is ignored: with headers "x" and "X", the
  // choice "X" takes the second. Among equal names the leftmost wins.
  for (const bool exact : {true, false}) {
    for (std::size_t c = 0; c < header.size(); ++c) {
      if (exact ? header[c] == choice : sameIgnoringCase(header[c], choice)) return static_cast<int32_t>(c);
    }
  }
  throw InputError(file.string() + ": no column is named '" + choice + "' (the header names " + joined(header) + ")");
}

// Returns a 0-based column, or -1 when none is left; a passOver of -1 excludes nothing.
int32_t firstNumericColumn(const TextRow& row, int32_t passOver) {
  for (std::size_t c = 0; c < row.fields.size(); ++c) {
    if (static_cast<int32_t>(c) != passOver && number(row.fields[c])) return static_cast<int32_t>(c);
  }
  return -1;
}

void chooseColumns(const std::filesystem::path& file, const std::optional<std::string>& positionChoice,
                   const std::optional<std::string>& intensityChoice, const std::vector<std::string>& header,
                   const TextRow& firstData, TableFacts& facts) {
  // The intensity choice is resolved before the position, so that the search for a position can
  // pass over it. In a first row 5 6 7, intensity "1" puts the position in column 2, and position
  // "3" alone puts the intensity in column 1.
  const int32_t given = intensityChoice ? chosenColumn(file, *intensityChoice, header, "intensity") : -1;
  const int32_t position = positionChoice ? chosenColumn(file, *positionChoice, header, "position")
                                          : firstNumericColumn(firstData, given);
  const int32_t intensity = intensityChoice ? given : firstNumericColumn(firstData, position);
  if (position < 0 || intensity < 0) {
    throw InputError(file.string() + " line " + std::to_string(firstData.fileLine) +
                     ": fewer than two numeric columns; choose the position and intensity columns");
  }
  facts.positionColumn = position + 1;
  facts.intensityColumn = intensity + 1;
  // Without a header, or with one shorter than the chosen column, the name stays empty.
  const auto nameOf = [&](int32_t c) { return c < static_cast<int32_t>(header.size()) ? header[static_cast<std::size_t>(c)] : ""; };
  facts.positionName = nameOf(position);
  facts.intensityName = nameOf(intensity);
}

double field(const std::filesystem::path& file, const TextRow& row, int32_t column1, const char* what) {
  const std::string where = file.string() + " line " + std::to_string(row.fileLine) + ": ";
  // Rows may differ in length, so the chosen column is tested for each of them.
  if (static_cast<int32_t>(row.fields.size()) < column1) {
    throw InputError(where + std::to_string(row.fields.size()) + " field" + (row.fields.size() == 1 ? "" : "s") +
                     ", but the " + what + " is column " + std::to_string(column1));
  }
  const std::string& text = row.fields[static_cast<std::size_t>(column1 - 1)];
  const std::optional<double> value = number(text);
  if (!value) {
    throw InputError(where + "'" + text + "' in column " + std::to_string(column1) + " (" + what + ") is not a number");
  }
  return *value;
}

std::string shown(double v) {
  std::ostringstream text;
  text << v;
  return text.str();
}

void checkSpacing(const std::filesystem::path& file, LineTable& table) {
  const std::size_t n = table.position.size();
  // Needs at least two samples, which readLineTable ensures; one would divide by zero.
  table.spacing = (table.position.back() - table.position.front()) / static_cast<double>(n - 1);
  if (!(table.spacing > 0.0)) {
    throw InputError(file.string() + ": the positions must increase (line " + std::to_string(table.fileLine.front()) +
                     " has " + shown(table.position.front()) + ", line " + std::to_string(table.fileLine.back()) +
                     " has " + shown(table.position.back()) + ")");
  }
  for (std::size_t k = 1; k < n; ++k) {
    const double step = table.position[k] - table.position[k - 1];
    // Positions 0, 0.333, 0.667, 1 have a mean step of 0.3333 and may differ by 0.0033; the step
    // 0.334 passes. A step of zero or below is off by at least the whole mean, so passing here
    // also means strictly increasing positions.
    if (std::fabs(step - table.spacing) > SPACING_TOLERANCE * table.spacing) {
      throw InputError(file.string() + " line " + std::to_string(table.fileLine[k]) + ": the position " +
                       shown(table.position[k]) + " lies " + shown(step) + " um after line " +
                       std::to_string(table.fileLine[k - 1]) + "'s; the samples must be equally spaced (the mean "
                       "step is " + shown(table.spacing) + " um, a step may differ from it by " +
                       shown(100.0 * SPACING_TOLERANCE) + " %)");
    }
  }
  table.facts.spacingTolerance = SPACING_TOLERANCE;
}

}  // namespace

LineTable readLineTable(const std::filesystem::path& file, const std::optional<std::string>& positionColumn,
                        const std::optional<std::string>& intensityColumn) {
  LineTable table;
  const std::string text = fileText(file);
  const std::vector<TextRow> rows = textRows(file, text, table.facts.separator);
  const bool header = !rows.empty() && !allNumbers(rows.front().fields);
  const std::size_t firstData = header ? 1 : 0;
  // Two samples beyond any header are needed for a step; this also makes rows[firstData] below
  // valid.
  if (rows.size() < firstData + 2) throw InputError(file.string() + ": a table needs at least two rows of samples");
  const std::vector<std::string> names = header ? rows.front().fields : std::vector<std::string>{};
  table.facts.header = header;
  chooseColumns(file, positionColumn, intensityColumn, names, rows[firstData], table.facts);
  for (std::size_t r = firstData; r < rows.size(); ++r) {
    // The three vectors grow together, so index k is the same sample in each, which checkSpacing
    // relies on to name lines.
    table.position.push_back(field(file, rows[r], table.facts.positionColumn, "position"));
    table.intensity.push_back(field(file, rows[r], table.facts.intensityColumn, "intensity"));
    table.fileLine.push_back(rows[r].fileLine);
  }
  table.facts.rows = static_cast<int32_t>(table.position.size());
  checkSpacing(file, table);
  return table;
}

}  // namespace wgindex::prepare
