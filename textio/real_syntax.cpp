#include "textio/real_syntax.hpp"

#include <cmath>
#include <cstdlib>

#include "numeric/floating_point.hpp"
#include "textio/number_token.hpp"
#include "textio/run_error.hpp"

namespace wgindex {
namespace {

using namespace errors;

// Beyond 2^31 no digit can bring a magnitude back into the 32-bit range.
constexpr int64_t INTEGER_MAGNITUDE_LIMIT = int64_t{1} << 32;
// A written exponent saturates here; the kept digits and the shift from the
// digit string (bounded by the token's length) cannot bring it back into range.
constexpr int64_t EXPONENT_MAGNITUDE_LIMIT = 1'000'000'000;
// The exponent handed to the conversion. With at most KEPT_DIGITS + 1 digits, a
// larger one overflows and a smaller one underflows to zero whatever the digits,
// so clamping keeps the outcome and the text short.
constexpr int64_t CONVERSION_EXPONENT_LIMIT = 100'000;

bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isSign(int c) { return c == '+' || c == '-'; }
bool isExponentLetter(int c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

int64_t appendDigit(int64_t magnitude, int c, int64_t limit) {
  const int64_t grown = magnitude * 10 + (c - '0');
  return grown < limit ? grown : limit;
}

}  // namespace

void NumberToken::add(int c) {
  ++length_;
  if (!isDigit(c)) onlyDigits_ = false;
  addToInteger(c);
  addToReal(c);
}

void NumberToken::addToInteger(int c) {
  if (integerError_ != 0) return;
  if (isDigit(c)) {
    integerMagnitude_ = appendDigit(integerMagnitude_, c, INTEGER_MAGNITUDE_LIMIT);
  } else if (isSign(c) && length_ == 1) {
    integerNegative_ = c == '-';
  } else {
    integerError_ = NOT_AN_INTEGER;
  }
}

void NumberToken::addToReal(int c) {
  if (realError_ != 0) return;
  switch (realPart_) {
    case RealPart::Mantissa:
      if (isDigit(c)) {
        addMantissaDigit(c - '0');
      } else if (c == '.') {
        if (pointSeen_) {
          realError_ = mantissaDigitSeen_ ? NOT_A_REAL : SECOND_POINT;
        }
        pointSeen_ = true;
      } else if (isSign(c) && length_ == 1) {
        realNegative_ = c == '-';
      } else if (isSign(c)) {
        // "1.5-3": a sign after the mantissa begins the exponent.
        exponentNegative_ = c == '-';
        realPart_ = RealPart::ExponentSign;
      } else if (isExponentLetter(c)) {
        realPart_ = RealPart::ExponentMark;
      } else {
        realError_ = NOT_A_REAL;
      }
      return;
    case RealPart::ExponentMark:
      if (isSign(c)) {
        exponentNegative_ = c == '-';
        realPart_ = RealPart::ExponentSign;
        return;
      }
      [[fallthrough]];
    case RealPart::ExponentSign:
    case RealPart::ExponentDigits:
      if (isDigit(c)) {
        exponentMagnitude_ = appendDigit(exponentMagnitude_, c, EXPONENT_MAGNITUDE_LIMIT);
        realPart_ = RealPart::ExponentDigits;
      } else {
        realError_ = NOT_A_REAL;
      }
      return;
  }
}

// The value stays (kept digits as an integer) * 10^digitsExponent_ throughout.
void NumberToken::addMantissaDigit(int digit) {
  mantissaDigitSeen_ = true;
  if (keptCount_ == 0 && digit == 0) {
    if (pointSeen_) --digitsExponent_;  // a leading zero of the fraction
    return;
  }
  if (keptCount_ < KEPT_DIGITS) {
    kept_[keptCount_++] = static_cast<char>('0' + digit);
    if (pointSeen_) --digitsExponent_;
    return;
  }
  if (digit != 0) sticky_ = true;
  if (!pointSeen_) ++digitsExponent_;  // a dropped integer digit still counts
}

int NumberToken::toInteger(int32_t& value) const {
  if (integerError_ != 0) return integerError_;
  const int64_t limit = integerNegative_ ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
  if (integerMagnitude_ > limit) return INTEGER_OVERFLOW;
  value = static_cast<int32_t>(integerNegative_ ? -integerMagnitude_ : integerMagnitude_);
  return 0;
}

int NumberToken::toReal(float& value) const {
  if (realError_ != 0) return realError_;
  // An exponent letter or sign without its digits: "1.5E", "1.5E+", "1.5-".
  if (realPart_ == RealPart::ExponentMark || realPart_ == RealPart::ExponentSign) {
    return NOT_A_REAL;
  }
  if (keptCount_ == 0) {
    value = realNegative_ ? -0.0f : 0.0f;
    return 0;
  }

  // The conversion sees an equivalent short text: the kept digits, one more
  // nonzero digit when a dropped digit was nonzero (which places the value
  // strictly between the same two neighbours of a halfway point), and the
  // exponent that puts the decimal point back.
  char text[1 + KEPT_DIGITS + 1 + 2 + 7];
  int n = 0;
  if (realNegative_) text[n++] = '-';
  for (int i = 0; i < keptCount_; ++i) text[n++] = kept_[i];
  int64_t exponent =
      (exponentNegative_ ? -exponentMagnitude_ : exponentMagnitude_) + digitsExponent_;
  if (sticky_) {
    text[n++] = '1';
    --exponent;
  }
  if (exponent > CONVERSION_EXPONENT_LIMIT) exponent = CONVERSION_EXPONENT_LIMIT;
  if (exponent < -CONVERSION_EXPONENT_LIMIT) exponent = -CONVERSION_EXPONENT_LIMIT;
  text[n++] = 'e';
  if (exponent < 0) {
    text[n++] = '-';
    exponent = -exponent;
  }
  char reversed[7];
  int r = 0;
  do {
    reversed[r++] = static_cast<char>('0' + exponent % 10);
    exponent /= 10;
  } while (exponent > 0);
  while (r > 0) text[n++] = reversed[--r];
  text[n] = '\0';

  float converted;
  {
    // strtof rounds to nearest, ties to even, and raises overflow and underflow
    // flags on its way; only its result tells.
    TrapsOff trapsOff;
    converted = std::strtof(text, nullptr);
  }
  if (std::isinf(converted)) return REAL_OVERFLOW;
  value = converted;
  return 0;
}

int parseInteger(std::string_view token, int32_t& value) {
  NumberToken number;
  for (const char c : token) number.add(static_cast<unsigned char>(c));
  return number.toInteger(value);
}

int parseReal(std::string_view token, float& value) {
  NumberToken number;
  for (const char c : token) number.add(static_cast<unsigned char>(c));
  return number.toReal(value);
}

}  // namespace wgindex
