/*
 * Splits the file into lines and each line into fields, and makes one record of each line that has
 * fields; the first bad line throws, so the caller gets the complete list or nothing.
 */
#include "tools/refit/indy_file.hpp"

#include "tools/refit/input_error.hpp"
#include "tools/refit/text_fields.hpp"

namespace wgindex::refit {

std::vector<IndyRecord> readIndyFile(const std::string& path) {
  const std::string bytes = readWholeFile(path);
  std::vector<IndyRecord> records;
  int lineNumber = 0;
  for (const std::string_view line : splitLines(bytes)) {
    // Counted before blank lines are skipped, so a message gives the line's true place in the
    // file.
    ++lineNumber;
    const std::vector<std::string_view> fields = splitFields(line);
    if (fields.empty()) continue;
    IndyRecord r;
    if (fields.size() != 3 || !parseNumber(fields[0], r.x) || !parseNumber(fields[1], r.deltaN1000) ||
        !parseNumber(fields[2], r.model1000)) {
      throw InputError(path + ", line " + std::to_string(lineNumber) +
                       ": expected three numbers (position, 1000*deltaN, 1000*model), found \"" + std::string(line) +
                       "\"");
    }
    records.push_back(r);
  }
  if (records.empty()) throw InputError(path + ": holds no records");
  return records;
}

}  // namespace wgindex::refit
