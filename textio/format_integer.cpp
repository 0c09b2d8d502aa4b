// Integer field text.
//
// Accepts every 32-bit value and a width of 0 to FieldText::CAPACITY columns (a
// width outside that is a fault of the program and aborts). Returns exactly w
// characters: "-" for a negative value, the digits without leading zeros ("0"
// for zero) right-justified, or w asterisks when the text is longer than w.
#include "textio/format_integer.hpp"

#include <algorithm>
#include <cstdlib>

namespace wgindex {

FieldText formatInteger(int32_t value, int w) {
  if (w < 0 || w > FieldText::CAPACITY) std::abort();

  // The magnitude of the most negative value does not fit 32 bits.
  int64_t magnitude = value < 0 ? -int64_t{value} : int64_t{value};
  char digits[10];  // 2147483648 has ten
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);

  FieldText field;
  field.length = w;
  const int length = count + (value < 0 ? 1 : 0);
  if (length > w) {
    std::fill_n(field.chars, w, '*');
    return field;
  }
  int next = w - length;
  std::fill_n(field.chars, next, ' ');
  if (value < 0) field.chars[next++] = '-';
  while (count > 0) field.chars[next++] = digits[--count];
  return field;
}

}  // namespace wgindex
