#pragma once
// Integer text of width w: "-" for a negative value, the digits without leading
// zeros ("0" for zero), right-justified in w columns; w asterisks when longer.

#include <cstdint>

#include "textio/format_real.hpp"

namespace wgindex {

FieldText formatInteger(int32_t value, int w);

}  // namespace wgindex
