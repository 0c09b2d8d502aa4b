#pragma once
// Free-form output statement: each real takes 16 columns (a separating blank and
// its text right-justified in 15), a text item is copied unchanged; a record
// starts with one blank and has 79 further columns, and a real that does not fit
// (or the rest of a text) continues in a new record.

#include <initializer_list>
#include <span>

#include "textio/io_item.hpp"
#include "textio/record_sink.hpp"

namespace wgindex {

void writeFree(RecordSink& sink, std::span<const IoItem> items);
// On a numbered unit of the run (6: the console).
void writeFree(int unit, std::initializer_list<IoItem> items);

}  // namespace wgindex
