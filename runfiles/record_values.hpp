#pragma once
// The lines of a file the run wrote, and the values on one of them, read by
// the program's own free-form reader (textio/read_free.hpp): the readers of
// the run's record files and of its console capture share these, so that a
// value reads alike wherever it stands. Changing them changes how every
// stored result file and capture is read.
//
// textLines cuts a text into lines as the readers see a file unit
//   (textio/text_source.hpp: LF ends a line, a CR also ends it and whatever
//   follows up to the LF is dropped).
// readValues reads one free-form statement of values.size() reals from the
//   line alone and is true when the line holds exactly that many values: the
//   statement ends within the line, and no further value follows.
// readInteger reads one integer alone from a field cut out of a record.
// holdsNoValue is true for a line that the free-form reader passes over while
//   it awaits a value (empty, or only blanks and tabs).
// readField reads a fixed-point field of a formatted record, cut out by its
//   columns: true with the value, or true and no value for a field of
//   asterisks (a value too wide for it); false when the field does not hold
//   exactly one real.
// fieldsByLayout cuts a formatted record into the columns of its fields, by
//   the layout it was written with (textio/format.hpp; groups taken with their
//   repeat count): the fields' texts in order, as views of the record, or
//   nothing when the record is not as long as the layout or its texts stand
//   elsewhere.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "textio/format.hpp"

namespace wgindex::runfiles {

std::vector<std::string> textLines(const std::string& text);

bool readValues(std::string_view line, std::span<float> values);
bool readInteger(std::string_view field, int32_t& value);
bool holdsNoValue(std::string_view line);

bool readField(std::string_view field, std::optional<float>& value);
std::optional<std::vector<std::string_view>> fieldsByLayout(std::string_view record, Format layout);

}  // namespace wgindex::runfiles
