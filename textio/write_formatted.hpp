#pragma once
// Formatted output statement: the steps of the format are taken in order and
// build one record (a new record begins at the reversion point only when the
// format ends with items left). Owed skip blanks are written only when something
// follows them; text steps after the last used field are still written.

#include <initializer_list>
#include <span>

#include "textio/format.hpp"
#include "textio/io_item.hpp"
#include "textio/record_sink.hpp"

namespace wgindex {

void writeFormatted(RecordSink& sink, Format format, std::span<const IoItem> items);
void writeFormatted(int unit, Format format, std::initializer_list<IoItem> items);

}  // namespace wgindex
