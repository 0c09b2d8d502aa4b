/*
 * Reads a run's text files into records, refusing anything that does not have the expected shape.
 * Each reader splits the text into lines, converts each line to reals or fixed-width fields, and
 * throws InputError with the line number at the first mismatch. The console reader differs: it
 * searches for the range question and then treats a line of another shape as the end of a section,
 * not as an error. fileText supplies the raw text for these readers.
 */
#include "tools/plot/run_records.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "textio/real_syntax.hpp"

namespace wgindex::plot {
namespace {

constexpr std::size_t TABLE_FIELD = 12;
constexpr std::size_t TABLE_FIELDS = 5;

std::vector<std::string> recordsOf(const std::string& text) {
  std::vector<std::string> records;
  std::istringstream in(text);
  // Blank lines are kept, so a record's index plus 1 is its line number in the file. A final line
  // end adds no extra record, but a further blank line does, and requireReals then refuses it.
  for (std::string line; std::getline(in, line);) {
    // Without this, a file with CR LF ends would give 61 columns per table row and fail the exact
    // width check.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    records.push_back(line);
  }
  return records;
}

std::vector<std::string> tokensOf(const std::string& record) {
  std::istringstream in(record);
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);
  return tokens;
}

std::optional<double> realOf(const std::string& token) {
  // Read in single precision and widened afterwards, so the result carries float rounding: "0.1"
  // becomes about 0.100000001. A nonzero return from parseReal counts as not a number.
  float value = 0.0f;
  if (token.empty() || parseReal(token, value) != 0) return std::nullopt;
  return value;
}

// The reals of a record, or nothing when any token is not one.
std::optional<std::vector<double>> realsOf(const std::string& record) {
  // A blank record gives an empty list, not nullopt, so callers have to check the count as well.
  std::vector<double> reals;
  for (const std::string& token : tokensOf(record)) {
    const std::optional<double> v = realOf(token);
    if (!v) return std::nullopt;
    reals.push_back(*v);
  }
  return reals;
}

std::string where(const std::string& name, std::size_t line) { return name + " line " + std::to_string(line) + ": "; }

std::vector<double> requireReals(const std::string& name, std::size_t line, const std::string& record,
                                 std::size_t count, const char* what) {
  const std::optional<std::vector<double>> reals = realsOf(record);
  if (!reals || reals->size() != count) {
    throw InputError(where(name, line) + "expected " + std::to_string(count) + " numbers (" + what + "), found '" +
                     record + "'");
  }
  return *reals;
}

std::optional<double> tableField(const std::string& name, std::size_t line, const std::string& field) {
  // A field made only of asterisks is a missing value, while a blank one goes on and throws,
  // because it yields no token. Two numbers inside one field are refused too.
  if (field.find_first_not_of('*') == std::string::npos) return std::nullopt;
  const std::vector<std::string> tokens = tokensOf(field);
  const std::optional<double> v = tokens.size() == 1 ? realOf(tokens[0]) : std::nullopt;
  if (!v) throw InputError(where(name, line) + "the field '" + field + "' is not a number");
  return v;
}

}  // namespace

std::string fileText(const std::string& path, const std::string& name) {
  // Binary mode leaves the line ends as they are in the file; recordsOf strips the carriage
  // returns.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError("cannot read " + name + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<EchoRecord> readProfileEcho(const std::string& text) {
  std::vector<EchoRecord> echo;
  const std::vector<std::string> records = recordsOf(text);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto v = requireReals("dfiel.dat", i + 1, records[i], 2, "position and sample");
    echo.push_back({v[0], v[1]});
  }
  // An empty file produces no records, so the loop above has nothing to refuse and the case needs
  // its own check.
  if (echo.empty()) throw InputError("dfiel.dat holds no samples");
  return echo;
}

std::vector<TableRow> readReconstructionTable(const std::string& text) {
  std::vector<TableRow> rows;
  const std::vector<std::string> records = recordsOf(text);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string& r = records[i];
    // Exactly 60 columns are required, which keeps every substr below inside the record. Field 2,
    // for instance, takes the 12 characters from offset 24. Cutting by position also separates
    // fields that touch without a blank between them.
    if (r.size() != TABLE_FIELD * TABLE_FIELDS) {
      throw InputError(where("splin.dat", i + 1) + "expected five fields of twelve columns, found " +
                       std::to_string(r.size()) + " columns");
    }
    const auto field = [&](std::size_t k) { return tableField("splin.dat", i + 1, r.substr(k * TABLE_FIELD, TABLE_FIELD)); };
    // The order of the fields must follow the member order of TableRow. Braced initialisers run
    // from left to right, so the leftmost bad field is the one reported.
    rows.push_back({field(0), field(1), field(2), field(3), field(4)});
  }
  if (rows.empty()) throw InputError("splin.dat holds no rows");
  return rows;
}

std::vector<IndexRecord> readIndexProfile(const std::string& text) {
  std::vector<IndexRecord> points;
  const std::vector<std::string> records = recordsOf(text);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto v = requireReals("indy.dat", i + 1, records[i], 3, "position, index difference and model");
    points.push_back({v[0], v[1], v[2]});
  }
  if (points.empty()) throw InputError("indy.dat holds no points: the run ended before its result");
  return points;
}

ConsoleListing readConsoleListing(const std::string& text, const std::string& name, std::size_t count) {
  const std::vector<std::string> records = recordsOf(text);
  // This one index runs through all three stages: finding the question, the one-value records, and
  // the three-value records. Each stage starts where the one before it stopped.
  std::size_t i = 0;
  while (i < records.size() && records[i].find(RANGE_QUESTION) == std::string::npos) ++i;
  if (i == records.size()) {
    throw InputError(name + ": no range question ('" + std::string(RANGE_QUESTION) +
                     "'): not the console output of a run");
  }
  ConsoleListing listing;
  for (++i; i < records.size(); ++i) {
    const std::optional<std::vector<double>> reals = realsOf(records[i]);
    // Leaves i on the record that ended the run of single values, so the last loop examines that
    // same record first.
    if (!reals || reals->size() != 1) break;
    listing.smoothed.push_back(reals->front());
  }
  if (listing.smoothed.size() < count) {
    throw InputError(name + ": lists " + std::to_string(listing.smoothed.size()) +
                     " smoothed values after the range question, indy.dat has " + std::to_string(count) +
                     " points: not the console output of this run");
  }
  // Keeps the last count values. With count 3 and the values 40, 42, 0.1, 0.2, 0.3, the first two
  // are erased. It must follow the size check, or the end of the erased range would lie before
  // begin().
  listing.smoothed.erase(listing.smoothed.begin(),
                         listing.smoothed.end() - static_cast<std::ptrdiff_t>(count));
  for (; i < records.size(); ++i) {
    const std::optional<std::vector<double>> reals = realsOf(records[i]);
    // Any other record ends the listing without an error, so reconstructed may be short or empty.
    if (!reals || reals->size() != 3) break;
    listing.reconstructed.push_back({(*reals)[0], (*reals)[1], (*reals)[2]});
  }
  return listing;
}

}  // namespace wgindex::plot
