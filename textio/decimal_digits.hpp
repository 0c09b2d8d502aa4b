#pragma once
// The leading decimal digits of the exact value of a 32-bit real.
//
// decimalDigits(value) accepts every finite float (subnormals included) and
// writes its magnitude exactly as 0.d1d2d3... x 10^exponent with d1 != 0, keeping
// the first MAX_DIGITS digits and dropping trailing zeros from them. Zero, also
// negative zero, is the single digit "0" with exponent 0 and no sign. The digits
// come from exact integer arithmetic on the bits of the value; no floating-point
// operation is involved.

namespace wgindex {

struct DecimalDigits {
  static constexpr int MAX_DIGITS = 16;

  char digits[MAX_DIGITS];  // '0' to '9'; digits[0] is nonzero unless the value is zero
  int count = 0;            // digits in use, 1 to MAX_DIGITS
  int exponent = 0;         // p: 1 for 1 <= |x| < 10, 0 for 0.1 <= |x| < 1
  bool negative = false;    // false for zero and negative zero

  // The digit at 0-based place i, counting from d1; places outside the string
  // (before it or after its end) are zeros.
  char at(int i) const { return i >= 0 && i < count ? digits[i] : '0'; }
  // Only zero has a leading 0.
  bool isZero() const { return at(0) == '0'; }
};

DecimalDigits decimalDigits(float value);

}  // namespace wgindex
