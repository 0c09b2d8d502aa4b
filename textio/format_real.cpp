// Real-to-text conversion of both output styles.
//
// Accepts any float and any field of 0 to FieldText::CAPACITY columns with d >= 0
// decimals (a field outside that is a fault of the program and aborts). Returns
// exactly w characters: the text right-justified, or w asterisks when the text is
// longer than w. A value that is not finite, which the traps keep out of a run,
// is shown as asterisks too.
#include "textio/format_real.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "textio/decimal_digits.hpp"

namespace wgindex {
namespace {

// A 32-bit real carries about seven decimal digits; further places show zeros.
constexpr int MAX_SIGNIFICANT = 7;
// Free-form output shows 1 <= |x| < 10^7 in fixed point, everything else in
// scientific form; p is 1 to 7 exactly on that range.
constexpr int FREE_FIXED_MIN_EXPONENT = 1;
constexpr int FREE_FIXED_MAX_EXPONENT = 7;
constexpr int EXPONENT_TEXT_LENGTH = 4;  // "E+xx"

FieldText asterisks(int w) {
  FieldText field;
  std::fill_n(field.chars, w, '*');
  field.length = w;
  return field;
}

// Places a text of known length right-justified in w columns (length <= w).
class Justified {
 public:
  Justified(int w, int length) : next_(w - length) {
    std::fill_n(field_.chars, next_, ' ');
    field_.length = w;
  }
  void put(char c) { field_.chars[next_++] = c; }
  FieldText field() const { return field_; }

 private:
  FieldText field_;
  int next_;
};

// Rounds the digit string to n significant digits, 0 <= n <= 7. Digit n+1
// decides, so halves go away from zero; a carry through nothing but nines (and
// the case n = 0, where there is no digit to carry into) gives a new leading 1
// one place further left. Zeros left behind the last digit are not kept: every
// place beyond the string reads as 0.
void roundToDigits(DecimalDigits& s, int n) {
  if (s.count <= n) return;
  const bool up = s.digits[n] >= '5';
  s.count = n;
  if (!up) {
    // The first digit is nonzero, so only n = 0 leaves no nonzero digit, and a
    // value shown as zero has no sign.
    if (n == 0) s.negative = false;
    return;
  }
  int i = n - 1;
  while (i >= 0 && s.digits[i] == '9') --i;
  if (i >= 0) {
    ++s.digits[i];
    s.count = i + 1;
    return;
  }
  s.digits[0] = '1';
  s.count = 1;
  ++s.exponent;
}

// Fixed-point text with d decimals and no zero before the point; m = p is the
// number of places before the point (zero or negative below 1).
FieldText fixedText(DecimalDigits s, int w, int d) {
  if (s.exponent < -d) {
    // Nothing reaches the last written place: all places show 0, unsigned.
    s.count = 0;
    s.negative = false;
  } else {
    roundToDigits(s, std::min(d + s.exponent, MAX_SIGNIFICANT));
  }
  const int m = s.exponent;  // grown by one when the rounding added a digit
  const int length = (s.negative ? 1 : 0) + std::max(m, 0) + 1 + d;
  if (length > w) return asterisks(w);

  Justified text(w, length);
  if (s.negative) text.put('-');
  for (int i = 0; i < m; ++i) text.put(s.at(i));
  text.put('.');
  // Places before the first digit (m < 0) read as zeros.
  for (int i = m; i < m + d; ++i) text.put(s.at(i));
  return text.field();
}

// Scientific text d.dddddd E+xx with d decimals; the exponent is taken after the
// rounding, which may have moved the leading digit.
FieldText scientificText(DecimalDigits s, int w, int d) {
  const bool zero = s.isZero();
  roundToDigits(s, std::min(d + 1, MAX_SIGNIFICANT));
  const int exponent = zero ? 0 : s.exponent - 1;
  const int length = (s.negative ? 1 : 0) + 2 + d + EXPONENT_TEXT_LENGTH;
  if (length > w) return asterisks(w);

  Justified text(w, length);
  if (s.negative) text.put('-');
  text.put(s.at(0));
  text.put('.');
  for (int i = 1; i <= d; ++i) text.put(s.at(i));
  text.put('E');
  text.put(exponent < 0 ? '-' : '+');
  // Float exponents run from -45 to +38: two digits always suffice.
  const int magnitude = std::abs(exponent);
  text.put(static_cast<char>('0' + magnitude / 10));
  text.put(static_cast<char>('0' + magnitude % 10));
  return text.field();
}

}  // namespace

FieldText formatReal(float value, RealStyle style, int w, int d) {
  if (w < 0 || w > FieldText::CAPACITY || d < 0) std::abort();
  // The point and d decimals alone would be wider than the field.
  if (!std::isfinite(value) || d >= w) return asterisks(w);

  const DecimalDigits s = decimalDigits(value);
  if (style == RealStyle::Fixed) return fixedText(s, w, d);
  // The form follows the magnitude before rounding.
  const bool fixedRange =
      !s.isZero() && s.exponent >= FREE_FIXED_MIN_EXPONENT && s.exponent <= FREE_FIXED_MAX_EXPONENT;
  return fixedRange ? fixedText(s, w, d) : scientificText(s, w, d);
}

}  // namespace wgindex
