#pragma once
// Formatted input with integer fields (the system reads one field of width 4).
//
// A field is the next w characters of the line; it ends earlier at the end of
// the line (not consumed) or at a comma (consumed). Blanks and tabs in the field
// are ignored; a field of only blanks, or empty, reads 0; the rest must be an
// optional sign and digits. The rest of the line is dropped at the end of the
// statement. Returns 0 or the error number (F6101, F6100, F6501, F6500); the
// unit form reports it and ends the run.

#include <initializer_list>
#include <span>

#include "textio/format.hpp"
#include "textio/io_item.hpp"
#include "textio/line_source.hpp"

namespace wgindex {

int readFormatted(LineSource& source, Format format, std::span<const IoItem> items);
void readFormatted(int unit, Format format, std::initializer_list<IoItem> items);

}  // namespace wgindex
