#pragma once
// One value token of an input statement, taken one character at a time.
//
// A token has no length limit (a line may hold a million digits), yet the readers
// keep nothing but this fixed summary of it: while the characters go past, the
// token is judged both as an integer and as a real, and for the real it keeps the
// first significant digits, whether any digit dropped after them was nonzero,
// and the decimal exponent that the kept digits stand for.
//
// Integer: an optional sign and decimal digits. toInteger returns 0 and the
//   value (a lone sign or no character at all reads 0), F6101 for any other
//   character, F6100 beyond the 32-bit signed range. A bad character decides
//   before the range: "99999999999x" is F6101.
// Real: an optional sign, digits with an optional decimal point, an optional
//   exponent (E, e, D or d, an optional sign and at least one digit; or a sign
//   directly followed by digits). No digit before the exponent reads zero (".",
//   "-", "E5"; also "+-5", whose "-5" is the exponent). toReal returns 0 and the
//   nearest 32-bit float (ties to even; subnormal or zero without notice), F6102
//   for a second decimal point before any digit, F6103 for anything else that
//   does not belong to a number, F6104 when the value rounds beyond the largest
//   32-bit float. The first fault from the left decides, and every fault of the
//   text comes before the range. The sign is kept on a zero ("-0" and "-" are
//   negative zero).

#include <cstdint>

namespace wgindex {

class NumberToken {
 public:
  // Appends one character (0 to 255) of the token.
  void add(int c);

  bool empty() const { return length_ == 0; }
  // Whether the token is a nonempty run of decimal digits (a repeat count).
  bool onlyDigits() const { return length_ > 0 && onlyDigits_; }

  int toInteger(int32_t& value) const;
  int toReal(float& value) const;

  // Enough digits to decide every rounding of a 32-bit float: the longest exact
  // decimal expansion of a point halfway between two floats has 113 significant
  // digits, so beyond the kept ones only "zero or not" matters (the sticky digit).
  static constexpr int KEPT_DIGITS = 200;

 private:
  void addToInteger(int c);
  void addToReal(int c);
  void addMantissaDigit(int digit);

  enum class RealPart { Mantissa, ExponentMark, ExponentSign, ExponentDigits };

  int64_t length_ = 0;
  bool onlyDigits_ = true;

  int integerError_ = 0;
  bool integerNegative_ = false;
  int64_t integerMagnitude_ = 0;  // saturates just beyond the 32-bit range

  int realError_ = 0;
  RealPart realPart_ = RealPart::Mantissa;
  bool realNegative_ = false;
  bool pointSeen_ = false;
  bool mantissaDigitSeen_ = false;
  char kept_[KEPT_DIGITS] = {};  // significant digits, as characters
  int keptCount_ = 0;
  bool sticky_ = false;         // a nonzero digit was dropped after the kept ones
  int64_t digitsExponent_ = 0;  // the kept digits as an integer times 10^this
  bool exponentNegative_ = false;
  int64_t exponentMagnitude_ = 0;  // the written exponent, saturated
};

}  // namespace wgindex
