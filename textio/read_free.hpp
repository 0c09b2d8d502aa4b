#pragma once
// Free-form input statement.
//
// Values are separated by blanks or tabs, a comma (with or without blanks), a
// slash, or the end of a line (which counts as a blank: empty lines are skipped
// while a value is awaited). Two commas, or a comma before the first value, give
// a null value (the item keeps its contents); "r*c" gives r copies of c and "r*"
// r null values; a slash ends the statement. After the last item the rest of its
// line is dropped, unless the value ended at the end of its line.
//
// The core returns 0, or the error number that ends the run: F6501 when the input
// ends before every item has its value, F6500 on a failed read, F6100 to F6104
// for a value that is not the item's number, F6502 for a repeat count below 1,
// F6503 for a second repeat count, F6504 for apostrophe text or a parenthesised
// value. The unit form reports the error (runError on READ) and ends the run.

#include <initializer_list>
#include <span>

#include "textio/io_item.hpp"
#include "textio/line_source.hpp"

namespace wgindex {

int readFree(LineSource& source, std::span<const IoItem> items);
void readFree(int unit, std::initializer_list<IoItem> items);

}  // namespace wgindex
