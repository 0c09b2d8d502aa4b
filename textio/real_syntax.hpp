#pragma once
// Conversion of one free-form value token to a number.
//
// parseInteger accepts an optional sign and decimal digits, nothing else.
//   Returns 0 and stores the value, F6101 for any other character, F6100 beyond
//   the 32-bit signed range. A lone sign reads as 0.
// parseReal accepts an optional sign, digits with an optional decimal point, and
// an optional exponent: E, e, D or d followed by an optional sign and at least
// one digit, or a sign directly followed by digits ("1.5-3" is 0.0015). A value
// with no digit before its exponent (".", "-", "E5") reads as zero.
//   Returns 0 and stores the nearest 32-bit float (subnormal or zero when too
//   small, without notice), F6102 for a second decimal point before any digit,
//   F6103 for characters that do not belong to a number, F6104 for a magnitude
//   beyond the largest 32-bit float.

#include <cstdint>
#include <string_view>

namespace wgindex {

int parseInteger(std::string_view token, int32_t& value);
int parseReal(std::string_view token, float& value);

}  // namespace wgindex
