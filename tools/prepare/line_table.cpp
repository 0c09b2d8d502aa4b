/*
 * Reads a text table of samples into evenly spaced positions in µm and their intensities, or
 * refuses it with a message that names the line. The bytes are first cut into rows, then the
 * separator and header are inferred from the first two rows, and the columns are chosen and
 * parsed. Later steps rest on earlier ones: the layout needs at least one row, the steps at least
 * two samples, and the unit is settled before spacing is checked and positions are converted. Rows
 * are kept as offsets into one buffer, and fields are views of it, so the TableText must outlive
 * everything that reads from it.
 */
#include "tools/prepare/line_table.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

namespace wgindex::prepare {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view BLANKS = " \t\f\v";

// Returns a view into the same bytes, which tableText needs to compute a row's offset. A text of
// blanks alone gives a default view that points nowhere, so test for empty before using its data
// pointer.
std::string_view trimmed(std::string_view text, std::string_view drop = BLANKS) {
  const std::size_t first = text.find_first_not_of(drop);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(drop) - first + 1);
}

std::string shown(double v) {
  std::ostringstream text;
  text << v;
  return text.str();
}

// A field or a name as a message quotes it: a long one is cut.
std::string quotedText(std::string_view text) {
  // Counts bytes, not letters, so a cut can fall inside a UTF-8 character.
  constexpr std::size_t shownCharacters = 40;
  std::string quoted = "'";
  quoted.append(text.substr(0, shownCharacters));
  if (text.size() <= shownCharacters) return quoted + "'";
  return quoted + "...' (" + std::to_string(text.size()) + " characters)";
}

std::string atLine(const fs::path& file, int32_t line) { return file.string() + " line " + std::to_string(line) + ": "; }

// ---- The text and its rows ------------------------------------------------

struct Row {
  // Offsets rather than views, because moving a short std::string moves its characters and would
  // leave views dangling. They fit 32 bits only while MAX_TABLE_BYTES stays below 4 GiB.
  uint32_t begin = 0, size = 0;  // in TableText::bytes
  int32_t fileLine = 0;
};

struct TableText {
  std::string bytes;
  std::vector<Row> rows;  // the lines that hold something
  LineEnds ends = LineEnds::Lf;

  // The view is valid only as long as this TableText stays in place with its bytes unchanged.
  std::string_view row(std::size_t r) const { return std::string_view(bytes).substr(rows[r].begin, rows[r].size); }
  int32_t line(std::size_t r) const { return rows[r].fileLine; }
};

// Asks for the size first, so that a table too large is refused before any memory is taken for it.
// Bytes added to the file after that are not read.
std::string fileBytes(const fs::path& file) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  if (error) throw InputError("cannot read " + file.string() + ": " + error.message());
  if (size > MAX_TABLE_BYTES) {
    throw InputError(file.string() + ": a table of " + std::to_string(size) + " bytes is beyond what is read (at most " +
                     std::to_string(MAX_TABLE_BYTES) + "); keep the rows around the mode");
  }
  // Binary mode keeps CR LF as two bytes on platforms that would otherwise translate it, so the
  // line ends can be told apart.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw InputError("cannot read " + file.string() + ": " + std::strerror(errno));
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  // Reaching the end early sets the eof and fail bits but not bad, so a short read goes on to the
  // resize below instead of being refused.
  if (in.bad()) throw InputError("cannot read " + file.string() + ": " + std::strerror(errno));
  bytes.resize(static_cast<std::size_t>(in.gcount()));  // less, if the file shrank meanwhile
  return bytes;
}

LineEnds endsOf(int64_t lf, int64_t crLf, int64_t cr) {
  // Each kind found adds 1, so two or three kinds make Mixed. A file with no line end at all
  // counts as Lf.
  const int kinds = (lf > 0) + (crLf > 0) + (cr > 0);
  if (kinds > 1) return LineEnds::Mixed;
  return cr > 0 ? LineEnds::Cr : crLf > 0 ? LineEnds::CrLf : LineEnds::Lf;
}

// Lines end at LF, CR LF or a lone CR; a line's number counts every end.
TableText tableText(const fs::path& file) {
  TableText t;
  t.bytes = fileBytes(file);
  const std::string_view text = t.bytes;
  int64_t lf = 0, crLf = 0, cr = 0;
  int32_t lineNumber = 0;
  // Skips a UTF-8 byte order mark, which would otherwise stick to the first field and make a
  // number there unreadable.
  for (std::size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0; start < text.size();) {
    // Without a further line end the search gives npos, clipped here to the text's size, so a last
    // line that is not ended is still read. Then next lies beyond the size and the loop stops.
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    std::size_t next = end + 1;
    if (end < text.size()) {
      if (text[end] == '\n') {
        ++lf;
      } else if (end + 1 < text.size() && text[end + 1] == '\n') {
        ++crLf;
        // Passes over the LF of a CR LF pair, which would otherwise count as an empty line and
        // shift every later line number.
        ++next;
      } else {
        ++cr;
      }
    }
    ++lineNumber;
    const std::string_view line = trimmed(text.substr(start, end - start));
    start = next;
    // Skipped lines have already been counted in lineNumber and in the line ends, so messages
    // still give the number an editor shows.
    if (line.empty() || line.front() == '#') continue;
    // Up to MAX_TABLE_ROWS + 1 rows get through, as whether the first one is a header is not known
    // until tableLayout runs.
    if (t.rows.size() > static_cast<std::size_t>(MAX_TABLE_ROWS)) {
      throw InputError(atLine(file, lineNumber) + "more than " + std::to_string(MAX_TABLE_ROWS) +
                       " rows of samples, beyond what is read; keep the rows around the mode");
    }
    t.rows.push_back({static_cast<uint32_t>(line.data() - text.data()), static_cast<uint32_t>(line.size()), lineNumber});
  }
  t.ends = endsOf(lf, crLf, cr);
  return t;
}

// ---- Fields ---------------------------------------------------------------

bool separates(char c, TableSeparator s) {
  switch (s) {
    case TableSeparator::Comma: return c == ',';
    case TableSeparator::Semicolon: return c == ';';
    case TableSeparator::Tab: return c == '\t';
    case TableSeparator::Blanks: break;
  }
  // Blanks take tabs as well as spaces, which is why tableLayout looks again at a table found to
  // be separated by blanks.
  return c == ' ' || c == '\t';
}

// A row's fields one at a time, without blanks around them and without one
// pair of double quotes; a separator within quotes is part of the field.
// Blanks run together; the other separators each end a field, so that
// "1,,2" has an empty field.
class Fields {
 public:
  Fields(std::string_view row, TableSeparator separator) : row_(row), separator_(separator) {}

  // Gives nothing once the row is used up. With a separator other than blanks a trailing one still
  // yields a last empty field: "1,2," gives "1", "2" and "".
  std::optional<std::string_view> next() {
    if (separator_ == TableSeparator::Blanks) {
      at_ = std::min(row_.find_first_not_of(" \t", at_), row_.size());
      if (at_ == row_.size()) return std::nullopt;
    } else if (done_) {
      return std::nullopt;
    }
    const std::size_t end = fieldEnd();
    const std::string_view field = row_.substr(at_, end - at_);
    // Set only when no separator ended the field. When one did, even as the row's last character,
    // another field follows.
    done_ = end == row_.size();
    // Blanks stay unread here because the next call skips the whole run of them; another separator
    // is stepped over singly.
    at_ = separator_ == TableSeparator::Blanks ? end : end + 1;
    return unquoted(trimmed(field));
  }

 private:
  // A quote left open hides every separator after it, so the rest of the row becomes one field.
  std::size_t fieldEnd() const {
    bool quoted = false;
    for (std::size_t k = at_; k < row_.size(); ++k) {
      if (row_[k] == '"') {
        quoted = !quoted;
      } else if (!quoted && separates(row_[k], separator_)) {
        return k;
      }
    }
    return row_.size();
  }

  static std::string_view unquoted(std::string_view field) {
    // The size test keeps a lone quote character from being taken as both its opening and closing
    // quote.
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') return trimmed(field.substr(1, field.size() - 2));
    return field;
  }

  std::string_view row_;
  TableSeparator separator_;
  std::size_t at_ = 0;
  bool done_ = false;
};

// Field `column` (from 0) of a row, if the row has it.
std::optional<std::string_view> fieldAt(std::string_view row, TableSeparator separator, int32_t column) {
  // Walks the row from its start on every call; a row with too few fields gives nothing, which
  // differs from a field that is there but empty.
  Fields fields(row, separator);
  for (int32_t c = 0;; ++c) {
    const std::optional<std::string_view> field = fields.next();
    if (!field || c == column) return field;
  }
}

int64_t fieldCount(std::string_view row, TableSeparator separator) {
  Fields fields(row, separator);
  int64_t n = 0;
  while (fields.next()) ++n;
  return n;
}

// ---- Numbers --------------------------------------------------------------

enum class Mark { None, Point, Comma };

// The mark can be set for text that is no number, so test value before using it.
struct Reading {
  std::optional<double> value;
  Mark mark = Mark::None;
  bool bothMarks = false;
};

// A single comma is taken as the decimal mark, never as grouping: "1,5" reads as 1.5 and "1,234"
// as 1.234, while "1.234,5" is refused with bothMarks set.
Reading reading(std::string_view field) {
  Reading r;
  // Keeps the copy into withPoint below within its fixed size; without this test a long field
  // would overrun the array.
  if (field.size() > MAX_NUMBER_CHARACTERS) return r;
  const bool point = field.find('.') != std::string_view::npos;
  const bool comma = field.find(',') != std::string_view::npos;
  if (point && comma) {
    r.bothMarks = true;
    return r;
  }
  r.mark = comma ? Mark::Comma : point ? Mark::Point : Mark::None;
  std::array<char, MAX_NUMBER_CHARACTERS> withPoint;
  if (comma) {
    std::replace_copy(field.begin(), field.end(), withPoint.begin(), ',', '.');
    field = std::string_view(withPoint.data(), field.size());
  }
  // from_chars takes no leading plus, so one is dropped. In "+-5" it stays, so that the field is
  // still refused.
  if (field.size() > 1 && field.front() == '+' && field[1] != '-') field.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // The whole field must be used up, so "12um" is no number. from_chars also accepts "inf" and
  // "nan", which isfinite turns away.
  if (error == std::errc() && end == field.data() + field.size() && std::isfinite(value)) r.value = value;
  return r;
}

bool isNumber(std::string_view field) { return reading(field).value.has_value(); }

// Numbers: how many, and whether every field that is not empty is one.
struct RowNumbers {
  int64_t numbers = 0;
  bool onlyNumbers = true;
};

// Stops at the first field that is neither empty nor a number, so numbers is a full count only
// when onlyNumbers holds.
RowNumbers rowNumbers(std::string_view row, TableSeparator separator) {
  RowNumbers n;
  Fields fields(row, separator);
  while (const std::optional<std::string_view> field = fields.next()) {
    if (field->empty()) continue;
    if (!isNumber(*field)) {
      n.onlyNumbers = false;
      return n;
    }
    ++n.numbers;
  }
  return n;
}

// Two numbers are the least that show a separator at work: under semicolons "1,5" is the single
// number 1.5, under commas it is 1 and 5.
bool readsAsNumbers(std::string_view row, TableSeparator separator) {
  const RowNumbers n = rowNumbers(row, separator);
  return n.onlyNumbers && n.numbers >= 2;
}

// One number is enough here, since the separator is already settled and the question is only
// whether the row is a header.
bool isDataRow(std::string_view row, TableSeparator separator) {
  const RowNumbers n = rowNumbers(row, separator);
  return n.onlyNumbers && n.numbers >= 1;
}

// ---- Layout: separator, header, the first data row ------------------------

struct Layout {
  TableSeparator separator = TableSeparator::Blanks;
  bool header = false;
  std::size_t firstData = 0;  // the row
};

std::optional<TableSeparator> separatorReadingNumbers(std::string_view row) {
  // Commas go before blanks because "1, 2" also reads under blanks, with "1," taken as 1 with a
  // decimal comma. "1,5 2,5" fails under commas, as "5 2" is no number, and so reaches blanks.
  // Tabs are found as blanks and told apart in tableLayout.
  for (const TableSeparator s : {TableSeparator::Semicolon, TableSeparator::Comma, TableSeparator::Blanks}) {
    if (readsAsNumbers(row, s)) return s;
  }
  return std::nullopt;
}

// For a table whose first two rows read as numbers under no separator.
TableSeparator separatorByCharacter(std::string_view row) {
  // Semicolons and tabs are looked for before commas, which may be decimal marks inside their
  // fields.
  if (row.find(';') != std::string_view::npos) return TableSeparator::Semicolon;
  if (row.find('\t') != std::string_view::npos) return TableSeparator::Tab;
  if (row.find(',') != std::string_view::npos) return TableSeparator::Comma;
  return TableSeparator::Blanks;
}

// Infers the layout from the first two rows. For "x,y" above "0,5" the first row reads under no
// separator, the second under commas; the first is then no data row, so it is the header and
// firstData is 1.
Layout tableLayout(const TableText& text) {
  Layout layout;
  const std::string_view first = text.row(0);
  std::optional<TableSeparator> separator = separatorReadingNumbers(first);
  const bool firstReads = separator.has_value();
  if (!separator && text.rows.size() > 1) separator = separatorReadingNumbers(text.row(1));
  layout.separator = separator.value_or(separatorByCharacter(first));
  // A first row with a single number, such as "7;", does not read as a pair but is still data, and
  // must not be dropped as a header.
  layout.header = !firstReads && !isDataRow(first, layout.separator);
  layout.firstData = layout.header ? 1 : 0;
  // A header without tabs above rows with tabs keeps the table at blanks, since splitting by tabs
  // would make the header one single name. With tabs in both, "x (um)" stays one name instead of
  // two.
  const bool headerOfTabs = !layout.header || first.find('\t') != std::string_view::npos;
  if (separator == TableSeparator::Blanks && headerOfTabs && layout.firstData < text.rows.size() &&
      readsAsNumbers(text.row(layout.firstData), TableSeparator::Tab)) {
    layout.separator = TableSeparator::Tab;
  }
  return layout;
}

// ---- Reading columns ------------------------------------------------------

struct MarkSeen {
  // The first field seen with a given decimal mark, kept so that a clash can point at both places.
  int32_t line = 0;
  int32_t column = 0;
  std::string text;
};

// Reads columns of the data rows as numbers, and holds the table to one
// decimal mark.
class ColumnReader {
 public:
  ColumnReader(const fs::path& file, const TableText& text, const Layout& layout)
      : file_(file), text_(text), layout_(layout) {}

  // Columns are numbered from 1. Values come out in row order, so element k belongs to row
  // firstData + k. Marks noted in one call stay for the next, which holds all columns read to the
  // same decimal mark.
  std::vector<double> read(int32_t column1, const char* what) {
    std::vector<double> values;
    values.reserve(text_.rows.size() - layout_.firstData);
    for (std::size_t r = layout_.firstData; r < text_.rows.size(); ++r) values.push_back(number(r, column1, what));
    return values;
  }

  // Tells something only after the columns have been read, and only about those columns.
  bool decimalComma() const { return comma_.has_value(); }

 private:
  double number(std::size_t r, int32_t column1, const char* what) {
    const std::optional<std::string_view> field = fieldAt(text_.row(r), layout_.separator, column1 - 1);
    // Both refusals throw, so the field and its value can be dereferenced in the lines that
    // follow.
    if (!field) refuseShortRow(r, column1, what);
    const Reading value = reading(*field);
    if (!value.value) refuseField(r, column1, what, *field, value);
    if (value.mark != Mark::None) note(value.mark, text_.line(r), column1, *field, what);
    return *value.value;
  }

  [[noreturn]] void refuseShortRow(std::size_t r, int32_t column1, const char* what) const {
    // Counts the fields afresh, because fieldAt does not report how many it passed.
    const int64_t n = fieldCount(text_.row(r), layout_.separator);
    throw InputError(atLine(file_, text_.line(r)) + std::to_string(n) + " field" + (n == 1 ? "" : "s") +
                     " (separated by " + tableSeparatorName(layout_.separator) + "), but the " + what + " is column " +
                     std::to_string(column1) + "; every row needs the columns chosen");
  }

  [[noreturn]] void refuseField(std::size_t r, int32_t column1, const char* what, std::string_view field,
                                const Reading& value) const {
    std::string why = "; every row after the header needs numbers in the columns chosen";
    // Characters that would have split the field under another separator. The comma is left out
    // for a table of commas, where it can only have come from within quotes. Finding one adds to
    // the message which separator was inferred.
    const char* otherSeparators = layout_.separator == TableSeparator::Comma ? ";\t" : ",;\t";
    if (value.bothMarks) {
      why = " (it holds both a decimal point and a comma: a number has one decimal mark and no grouping of thousands)";
    } else if (field.find_first_of(otherSeparators) != std::string_view::npos) {
      why = " (the table's fields are separated by " + tableSeparatorName(layout_.separator) + ")" + why;
    }
    throw InputError(atLine(file_, text_.line(r)) + quotedText(field) + " in column " + std::to_string(column1) + " (" +
                     what + ") is not a number" + why);
  }

  void note(Mark mark, int32_t line, int32_t column1, std::string_view field, const char* what) {
    // Only the first field with each mark is remembered. Since the state lasts across columns, a
    // row "0.5;1,2" is refused when its intensity is read after the position with the point.
    std::optional<MarkSeen>& seen = mark == Mark::Point ? point_ : comma_;
    if (!seen) seen = MarkSeen{line, column1, quotedText(field)};
    const std::optional<MarkSeen>& other = mark == Mark::Point ? comma_ : point_;
    if (!other) return;
    const auto markName = [](Mark m) { return m == Mark::Point ? "a decimal point" : "a decimal comma"; };
    throw InputError(atLine(file_, line) + quotedText(field) + " in column " + std::to_string(column1) + " (" +
                     what + ") has " + markName(mark) + ", but " + other->text + " on line " +
                     std::to_string(other->line) + " (column " + std::to_string(other->column) + ") has " +
                     markName(mark == Mark::Point ? Mark::Comma : Mark::Point) +
                     "; write every number of the table with one decimal mark");
  }

  const fs::path& file_;
  const TableText& text_;
  const Layout& layout_;
  std::optional<MarkSeen> point_, comma_;
};

// ---- Steps ----------------------------------------------------------------

double meanStep(const std::vector<double>& v) { return (v.back() - v.front()) / static_cast<double>(v.size() - 1); }

// The first k whose step from k - 1 is off the mean step by more than the tolerance.
std::optional<std::size_t> firstUnevenStep(const std::vector<double>& v, double mean) {
  for (std::size_t k = 1; k < v.size(); ++k) {
    // The bound scales with the mean, so the mean must be above zero for it to make sense: a
    // negative one makes a negative bound, and the first step is already reported as uneven.
    if (std::fabs(v[k] - v[k - 1] - mean) > SPACING_TOLERANCE * mean) return k;
  }
  return std::nullopt;
}

bool increasesEvenly(const std::vector<double>& v) {
  // meanStep divides by the number of steps, so at least two values are needed here; checkRowCount
  // sees to that beforehand.
  const double mean = meanStep(v);
  return mean > 0.0 && !firstUnevenStep(v, mean);
}

// v[0], v[0] + 1, v[0] + 2 ... exactly, from a whole number.
bool stepsByOne(const std::vector<double>& v) {
  // Whole doubles in the range of row and pixel numbers are exact, so the comparison below needs
  // no tolerance. Each value is compared with the first plus k, not with its neighbour, so
  // deviations cannot add up.
  if (v.front() != std::floor(v.front())) return false;
  for (std::size_t k = 1; k < v.size(); ++k) {
    if (v[k] != v.front() + static_cast<double>(k)) return false;
  }
  return true;
}

// A column 5, 6, 7 is not taken for row numbers although it steps by one: the count must start at
// 0 or 1.
bool countsRows(const std::vector<double>& v) { return (v.front() == 0.0 || v.front() == 1.0) && stepsByOne(v); }

// ---- Units ----------------------------------------------------------------

struct UnitWord {
  std::string_view word;  // lower case, singular, "-metre"
  PositionUnit unit;
};

// µm is written with the micro sign (UTF-8 or Latin-1) or the Greek mu.
constexpr std::array<UnitWord, 14> UNIT_WORDS = {{
    {"nm", PositionUnit::Nanometre},
    {"nanometre", PositionUnit::Nanometre},
    {"um", PositionUnit::Micrometre},
    {"\xC2\xB5m", PositionUnit::Micrometre},
    {"\xCE\xBCm", PositionUnit::Micrometre},
    {"\xB5m", PositionUnit::Micrometre},
    {"micron", PositionUnit::Micrometre},
    {"micrometre", PositionUnit::Micrometre},
    {"mm", PositionUnit::Millimetre},
    {"millimetre", PositionUnit::Millimetre},
    {"cm", PositionUnit::Centimetre},
    {"centimetre", PositionUnit::Centimetre},
    {"px", PositionUnit::Pixel},
    {"pixel", PositionUnit::Pixel},
}};

// A length unit in µm.
double micrometresIn(PositionUnit unit) {
  // A pixel has no length of its own, and its 1.0 is no conversion; choosePositionUnit takes the
  // pitch from the request instead of calling this for pixels.
  switch (unit) {
    case PositionUnit::Nanometre: return 1e-3;
    case PositionUnit::Millimetre: return 1e3;
    case PositionUnit::Centimetre: return 1e4;
    case PositionUnit::Micrometre:
    case PositionUnit::Pixel: break;
  }
  return 1.0;
}

// Brings a word to the table's spelling: "Micrometers" becomes "micrometers", loses its "s", and
// ends as "micrometre".
std::optional<UnitWord> unitWord(std::string_view word) {
  constexpr std::size_t longest = std::string_view("centimeters").size();
  if (word.size() > longest) return std::nullopt;
  std::string w;
  // The cast matters: tolower is undefined for a negative char, which the bytes of a micro sign
  // are where char is signed.
  for (const char c : word) w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (w.size() > 2 && w.back() == 's') w.pop_back();
  if (w.size() > 5 && w.ends_with("meter")) w.replace(w.size() - 2, 2, "re");
  for (const UnitWord& u : UNIT_WORDS) {
    if (u.word == w) return u;
  }
  return std::nullopt;
}

// The unit words of a text, in order: letters (and the bytes of UTF-8 or
// Latin-1 letters) make words; the first unit word, or the last.
std::optional<UnitWord> unitWordIn(std::string_view text, bool last) {
  const auto inWord = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return std::isalpha(byte) || byte >= 0x80;
  };
  std::optional<UnitWord> found;
  for (std::size_t k = 0; k < text.size();) {
    std::size_t end = k;
    while (end < text.size() && inWord(text[end])) ++end;
    if (end == k) {
      ++k;
      continue;
    }
    if (const std::optional<UnitWord> u = unitWord(text.substr(k, end - k))) {
      // When the last unit word is wanted, the search goes on and a later match replaces this one.
      found = u;
      if (!last) break;
    }
    k = end;
  }
  return found;
}

// At most one of the two is set. Both are empty when the name says nothing about a unit, which is
// not an error by itself.
struct NamedUnit {
  std::optional<UnitWord> unit;
  std::string unread;  // what the brackets hold, as a message quotes it, when it names no unit read here
};

// The unit a column's name gives: the words in its last parentheses or
// brackets, else any word of it (the last).
NamedUnit unitOfName(std::string_view name) {
  const std::size_t close = name.find_last_of(")]");
  // Searches backwards from the closing bracket, so "x (raw) [mm]" gives "mm". A closing bracket
  // with no opening one before it leaves the whole name to be searched.
  const std::size_t open = close == std::string_view::npos ? close : name.find_last_of("([", close);
  if (open == std::string_view::npos) return {unitWordIn(name, true), ""};
  const std::string_view place = trimmed(name.substr(open + 1, close - open - 1));
  const std::optional<UnitWord> unit = unitWordIn(place, false);
  // Empty brackets are no unread unit; "(a.u.)" is, and choosePositionUnit refuses it rather than
  // assume micrometres.
  return {unit, unit || place.empty() ? "" : quotedText(place)};
}

// ---- Columns --------------------------------------------------------------

const char* const PITCH_REMEDY =
    "give the pixel pitch in um with --pixel (on the camera, with the optics' --magnification; else in the object "
    "plane)";

// Columns stay 1-based, as the user writes them. Both vectors have one value per data row, in the
// same order.
struct Chosen {
  int32_t position = 0, intensity = 0;  // 1-based
  std::optional<int32_t> rowNumber;
  std::vector<double> positions, intensities;  // as the file writes them
};

class ColumnChooser {
 public:
  ColumnChooser(const fs::path& file, const TableText& text, const Layout& layout, ColumnReader& reader)
      : file_(file), text_(text), layout_(layout), reader_(reader) {}

  // Empty both for a table without a header and for a header with fewer fields than the data rows.
  std::string name(int32_t column1) const {
    if (!layout_.header) return "";
    return std::string(fieldAt(text_.row(0), layout_.separator, column1 - 1).value_or(""));
  }

  Chosen choose(const TableRequest& request) {
    if (!request.positionColumn && !request.intensityColumn) return withoutChoice();
    // 0 stands for no column given, as columns count from 1, and firstNumeric(0) then passes over
    // none.
    const int32_t given = request.intensityColumn ? chosen(*request.intensityColumn, "intensity") : 0;
    Chosen c;
    // firstNumeric throws rather than return an empty list, so at(0) finds an element.
    c.position = request.positionColumn ? chosen(*request.positionColumn, "position") : firstNumeric(given).at(0);
    c.intensity = request.intensityColumn ? given : firstNumeric(c.position).at(0);
    // Can happen only when the user gave both, because firstNumeric passes over the one already
    // chosen.
    if (c.position == c.intensity) {
      throw UsageError(file_.string() + ": --columns chooses column " + std::to_string(c.position) +
                       " for both the position and the intensity; give two different columns");
    }
    c.positions = reader_.read(c.position, "position");
    c.intensities = reader_.read(c.intensity, "intensity");
    return c;
  }

 private:
  // The first numeric columns of the first data row (at most three), passing over one.
  std::vector<int32_t> firstNumeric(int32_t passOver) const {
    // Judges by the first data row alone; a later row that has no number in the column is refused
    // when the column is read.
    const std::size_t r = layout_.firstData;
    std::vector<int32_t> columns;
    Fields fields(text_.row(r), layout_.separator);
    // Three columns are all withoutChoice needs to tell a possible row number from a plain pair.
    for (int32_t c = 1; columns.size() < 3; ++c) {
      const std::optional<std::string_view> field = fields.next();
      if (!field) break;
      if (c != passOver && isNumber(*field)) columns.push_back(c);
    }
    // With one column already chosen a single further numeric one is enough; otherwise a pair is
    // needed.
    if (columns.size() >= 2 || (passOver > 0 && columns.size() == 1)) return columns;
    const std::string where = atLine(file_, text_.line(r));
    if (columns.empty() && passOver == 0) {
      throw InputError(where + "no number in the first row after the header; a table has at most one header line "
                               "(start the others with '#')");
    }
    throw InputError(where + "fewer than two numeric columns; choose the position and intensity columns with "
                             "--columns X,I");
  }

  // Takes the first two numeric columns, unless the first of three only numbers the rows. Rows "1
  // 0.0 12", "2 0.5 15", "3 1.0 14" give the position from column 2 and the intensity from column
  // 3.
  Chosen withoutChoice() {
    const std::vector<int32_t> numeric = firstNumeric(0);
    Chosen c;
    std::vector<double> first = reader_.read(numeric[0], "position");
    // A unit in the first column's name marks it as a position even if it runs 0, 1, 2, so it is
    // then kept.
    if (numeric.size() == 3 && countsRows(first) && !unitOfName(name(numeric[0])).unit) {
      std::vector<double> second = reader_.read(numeric[1], "position");
      if (!increasesEvenly(second)) refuseRowNumber(numeric, first, second);
      c.rowNumber = numeric[0];
      c.position = numeric[1];
      c.positions = std::move(second);
      c.intensity = numeric[2];
    } else {
      c.position = numeric[0];
      c.positions = std::move(first);
      c.intensity = numeric[1];
    }
    c.intensities = reader_.read(c.intensity, "intensity");
    return c;
  }

  [[noreturn]] void refuseRowNumber(const std::vector<int32_t>& numeric, const std::vector<double>& first,
                                    const std::vector<double>& second) const {
    // A column that holds one value throughout has a mean step of 0 and no uneven step, so the
    // last row is named instead.
    const std::size_t k = firstUnevenStep(second, meanStep(second)).value_or(second.size() - 1);
    throw InputError(atLine(file_, text_.line(layout_.firstData)) + "column " + std::to_string(numeric[0]) +
                     " counts the rows (" + shown(first[0]) + ", " + shown(first[0] + 1) + ", " + shown(first[0] + 2) +
                     " ...) beside two more numeric columns, but column " + std::to_string(numeric[1]) +
                     " does not increase in equal steps (line " + std::to_string(text_.line(layout_.firstData + k)) +
                     "), so it is not clear which columns hold the position and the intensity; choose them with "
                     "--columns X,I");
  }

  // A column chosen by number or header name, 1-based.
  int32_t chosen(const std::string& choice, const char* what) const {
    // Six digits at most keep std::stoi in range. Digits alone mean a number, so a column whose
    // header name is "12" cannot be chosen by that name.
    const bool digits = !choice.empty() && choice.size() <= 6 &&
                        std::all_of(choice.begin(), choice.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
      const int32_t column = std::stoi(choice);
      if (column < 1) throw UsageError(std::string("the ") + what + " column is numbered from 1, not " + choice);
      return column;
    }
    if (!layout_.header) {
      throw InputError(file_.string() + ": the " + what + " column is named '" + choice +
                       "', but the table has no header line; give its number");
    }
    // The whole header is searched for an exact match before case is ignored: with columns "i" and
    // "I", the choice "I" gives the second. Among equal names the first wins.
    for (const bool exact : {true, false}) {
      Fields fields(text_.row(0), layout_.separator);
      for (int32_t c = 1;; ++c) {
        const std::optional<std::string_view> field = fields.next();
        if (!field) break;
        if (exact ? *field == choice : sameIgnoringCase(*field, choice)) return c;
      }
    }
    throw InputError(file_.string() + ": no column is named '" + choice + "' (the header on line " +
                     std::to_string(text_.line(0)) + " names " + headerNames() + "); choose one of them with --columns");
  }

  static bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  }

  // The header's first names, quoted.
  std::string headerNames() const {
    constexpr int32_t shownNames = 8;
    std::string text;
    Fields fields(text_.row(0), layout_.separator);
    for (int32_t c = 0;; ++c) {
      const std::optional<std::string_view> field = fields.next();
      if (!field) break;
      if (c == shownNames) return text + ", ...";
      text += (text.empty() ? "" : ", ") + quotedText(*field);
    }
    return text;
  }

  const fs::path& file_;
  const TableText& text_;
  const Layout& layout_;
  ColumnReader& reader_;
};

// ---- The position unit ----------------------------------------------------

void choosePositionUnit(const fs::path& file, int32_t headerLine, const TableRequest& request,
                        const std::vector<double>& positions, const std::vector<int32_t>& lines, TableFacts& facts) {
  const std::string name = quotedText(facts.positionName);
  const std::string where = atLine(file, headerLine) + "the position column " + name;
  const NamedUnit named = unitOfName(facts.positionName);
  // Refused before anything else is considered, so that neither a pitch nor the assumption of
  // micrometres overrides a unit the table states but this reader does not know.
  if (!named.unit && !named.unread.empty()) {
    throw InputError(where + " names the unit " + named.unread +
                     ", which is not one read here (nm, um, mm, cm or px): give the positions in one of these, or "
                     "choose another column with --columns");
  }
  // A length unit in the header settles the matter, and a pitch beside it is a contradiction,
  // refused instead of ignored.
  if (named.unit && named.unit->unit != PositionUnit::Pixel) {
    if (request.umPerPixel) {
      throw UsageError(where + " is in " + positionUnitSymbol(named.unit->unit) +
                       ": --pixel and --magnification are for positions in pixels");
    }
    facts.unit = named.unit->unit;
    facts.unitFrom = UnitSource::Header;
    facts.umPerUnit = micrometresIn(named.unit->unit);
    return;
  }
  if (named.unit) {
    if (!request.umPerPixel) throw UsageError(where + " is in pixels: " + PITCH_REMEDY);
    facts.unitFrom = UnitSource::Header;
  } else if (request.umPerPixel) {
    facts.unitFrom = UnitSource::PixelOption;
  } else if (stepsByOne(positions)) {
    // Steps of exactly 1 without a unit could be pixels or micrometres, and a wrong guess would
    // scale the whole line, so the user has to say which.
    const std::string unnamed = facts.header ? "their column's name " + name + " names no unit" : "no header names their unit";
    throw UsageError(file.string() + " lines " + std::to_string(lines.front()) + " to " + std::to_string(lines.back()) +
                     ": the positions step by exactly 1 (" + shown(positions[0]) + ", " + shown(positions[1]) +
                     " ...) and " + unnamed + ", so they count pixels: " + PITCH_REMEDY +
                     ", or --pixel 1 if they are micrometres");
  } else {
    // Reached only when the name gives no unit, no pitch was given and the steps are not exactly
    // 1. UnitSource::Assumed records that nothing in the table said so.
    facts.unit = PositionUnit::Micrometre;
    facts.unitFrom = UnitSource::Assumed;
    facts.umPerUnit = 1.0;
    return;
  }
  // Only the two pixel cases get here, and both have made sure that umPerPixel holds a value.
  facts.unit = PositionUnit::Pixel;
  facts.umPerUnit = *request.umPerPixel;
}

// ---- Spacing --------------------------------------------------------------

// On the positions as written, in their own unit.
void checkSpacing(const fs::path& file, const std::vector<double>& position, const std::vector<int32_t>& line,
                  PositionUnit unit) {
  const double mean = meanStep(position);
  // Must come before firstUnevenStep, whose tolerance needs a positive mean. Written with a
  // negation so that a mean that is NaN is refused too.
  if (!(mean > 0.0)) {
    throw InputError(file.string() + ": the positions must increase (line " + std::to_string(line.front()) + " has " +
                     shown(position.front()) + ", line " + std::to_string(line.back()) + " has " +
                     shown(position.back()) + "); put the rows in the order of their positions");
  }
  const std::string u = positionUnitSymbol(unit);
  if (const std::optional<std::size_t> k = firstUnevenStep(position, mean)) {
    throw InputError(atLine(file, line[*k]) + "the position " + shown(position[*k]) + " lies " +
                     shown(position[*k] - position[*k - 1]) + " " + u + " after line " + std::to_string(line[*k - 1]) +
                     "'s; the samples must be equally spaced (the mean step is " + shown(mean) + " " + u +
                     ", a step may differ from it by " + shown(100.0 * SPACING_TOLERANCE) + " %)");
  }
}

// The positions, evenly spaced in their own unit, in µm: the product must
// stay a finite number, and the step above zero.
void toMicrometres(const fs::path& file, LineTable& table, double umPerUnit) {
  const std::string unit = positionUnitSymbol(table.facts.unit);
  const double writtenStep = meanStep(table.position);
  for (std::size_t k = 0; k < table.position.size(); ++k) {
    // Kept for the message, since the product overwrites it in place.
    const double written = table.position[k];
    table.position[k] *= umPerUnit;
    if (!std::isfinite(table.position[k])) {
      throw InputError(atLine(file, table.fileLine[k]) + "the position " + shown(written) + " " + unit + " times " +
                       shown(umPerUnit) + " um per " + unit + " is beyond the numbers this tool holds; give positions "
                       "nearer to 0");
    }
  }
  table.spacing = meanStep(table.position);
  if (!(table.spacing > 0.0)) {
    throw InputError(atLine(file, table.fileLine[1]) + "the step of " + shown(writtenStep) + " " + unit +
                     " times " + shown(umPerUnit) + " um per " + unit + " is no step above 0 that this tool holds; "
                     "give the positions in a larger unit");
  }
}

void checkRowCount(const fs::path& file, const TableText& text, const Layout& layout) {
  // Zero is possible only below a header, because readLineTable has already refused a table with
  // no rows at all.
  const std::size_t samples = text.rows.size() - layout.firstData;
  if (samples == 0) {
    throw InputError(atLine(file, text.line(0)) + "a header and no rows of samples after it; a table needs a row per "
                                                  "sample");
  }
  if (samples == 1) {
    throw InputError(atLine(file, text.line(layout.firstData)) +
                     "the only row of samples; a table needs at least two rows of samples");
  }
}

}  // namespace

std::string tableSeparatorName(TableSeparator separator) {
  switch (separator) {
    case TableSeparator::Comma: return "commas";
    case TableSeparator::Semicolon: return "semicolons";
    case TableSeparator::Tab: return "tabs";
    case TableSeparator::Blanks: break;
  }
  return "blanks";
}

std::string positionUnitSymbol(PositionUnit unit) {
  switch (unit) {
    case PositionUnit::Nanometre: return "nm";
    case PositionUnit::Millimetre: return "mm";
    case PositionUnit::Centimetre: return "cm";
    case PositionUnit::Pixel: return "px";
    case PositionUnit::Micrometre: break;
  }
  return "um";
}

LineTable readLineTable(const fs::path& file, const TableRequest& request) {
  const TableText text = tableText(file);
  if (text.rows.empty()) {
    throw InputError(file.string() + " holds no rows: every line is empty or a comment ('#'); a table needs a row per "
                                     "sample");
  }
  const Layout layout = tableLayout(text);
  // Goes before any column is read: firstNumeric needs a first data row, and meanStep would divide
  // by zero with a single sample.
  checkRowCount(file, text, layout);

  // The reader and the chooser keep references to text and layout, which therefore must stay alive
  // and unmoved until the choice is done.
  ColumnReader reader(file, text, layout);
  ColumnChooser chooser(file, text, layout, reader);
  Chosen chosen = chooser.choose(request);

  LineTable table;
  TableFacts& facts = table.facts;
  facts.rows = static_cast<int32_t>(chosen.positions.size());
  facts.header = layout.header;
  facts.lineEnds = text.ends;
  facts.separator = layout.separator;
  // Read only after choose, which is what makes the reader go through the columns.
  facts.decimalComma = reader.decimalComma();
  facts.positionColumn = chosen.position;
  facts.intensityColumn = chosen.intensity;
  facts.positionName = chooser.name(chosen.position);
  facts.intensityName = chooser.name(chosen.intensity);
  facts.rowNumberColumn = chosen.rowNumber;
  facts.spacingTolerance = SPACING_TOLERANCE;
  // Keeps fileLine in step with the positions, index for index. Its numbers may skip where the
  // file has comments or empty lines.
  for (std::size_t r = layout.firstData; r < text.rows.size(); ++r) table.fileLine.push_back(text.line(r));

  choosePositionUnit(file, text.line(0), request, chosen.positions, table.fileLine, facts);
  // Checks the numbers as written, before conversion, so that messages quote what the file shows
  // and rounding in the product cannot decide whether a step passes.
  checkSpacing(file, chosen.positions, table.fileLine, facts.unit);
  // Moved only now, as the two checks above still read chosen.positions. toMicrometres then works
  // on the table's own copy and sets its spacing.
  table.position = std::move(chosen.positions);
  toMicrometres(file, table, facts.umPerUnit);
  table.intensity = std::move(chosen.intensities);
  return table;
}

}  // namespace wgindex::prepare
