// Value tokens to numbers: what an integer and a real may look like, and the
// 32-bit float each real text goes to (the nearest one, ties to even).

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "numeric/floating_point.hpp"
#include "textio/real_syntax.hpp"

namespace wgindex::testing {
namespace {

// Conversions must be correctly rounded, so every expected float is compared
// bit for bit; the same goes for the sign of a zero.
bool sameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string readable(const std::string& text) {
  if (text.size() <= 60) return text;
  return text.substr(0, 30) + "...(" + std::to_string(text.size()) + " characters)";
}

// The exact decimal expansion of m * 2^k, worked out digit by digit: m * 2^k
// for k >= 0, else m * 5^-k with the point -k places from the right.
std::string exactDecimal(uint64_t m, int k) {
  std::vector<int> digits;  // least significant first
  for (uint64_t v = m; v > 0; v /= 10) digits.push_back(static_cast<int>(v % 10));
  const int factor = k >= 0 ? 2 : 5;
  for (int i = 0; i < std::abs(k); ++i) {
    int carry = 0;
    for (int& d : digits) {
      const int p = d * factor + carry;
      d = p % 10;
      carry = p / 10;
    }
    for (; carry > 0; carry /= 10) digits.push_back(carry % 10);
  }
  const int places = k >= 0 ? 0 : -k;
  while (static_cast<int>(digits.size()) <= places) digits.push_back(0);
  std::string text;
  for (std::size_t i = digits.size(); i-- > 0;) {
    text += static_cast<char>('0' + digits[i]);
    if (places > 0 && static_cast<int>(i) == places) text += '.';
  }
  return text;
}

// The same decimal with zeros appended up to `length` characters and, when
// `last` is given, that digit in the final place: a value a hair above it.
std::string padded(std::string text, std::size_t length, char last = '0') {
  text.resize(length, '0');
  text.back() = last;
  return text;
}

struct RealCase {
  std::string text;
  float expected;
};

void expectReals(const std::vector<RealCase>& cases) {
  for (const RealCase& c : cases) {
    float value = 12345.0f;
    EXPECT_EQ(parseReal(c.text, value), 0) << readable(c.text);
    EXPECT_TRUE(sameFloat(value, c.expected))
        << readable(c.text) << " read " << value << ", expected " << c.expected;
  }
}

struct ErrorCase {
  std::string text;
  int error;
};

TEST(RealSyntax, RealsTakeEveryWrittenFormAndTheirSignedExponents) {
  expectReals({
      {"1.5", 1.5f},
      {"5", 5.0f},
      {"+.5", 0.5f},
      {"-12.5", -12.5f},
      {"1.", 1.0f},
      {"1.5-3", 1.5e-3f},
      {"1.5+3", 1.5e3f},
      {"1.5d2", 150.0f},
      {"1.5D2", 150.0f},
      {"1.5e2", 150.0f},
      {"1.5E+2", 150.0f},
      {"-2.5E-01", -0.25f},
      {"0.1", 0.1f},
      {"007.250", 7.25f},
      {"0.000125", 1.25e-4f},
      {"123456789", 123456789.0f},
      {"-0", -0.0f},
  });
}

TEST(RealSyntax, AValueWithoutADigitBeforeItsExponentReadsZero) {
  expectReals({
      {".", 0.0f},
      {"-", -0.0f},
      {"+", 0.0f},
      {"E5", 0.0f},
      {"d-7", 0.0f},
      {".E5", 0.0f},
      {"-.e2", -0.0f},
      // After the mantissa's own sign, a second sign begins the exponent.
      {"+-5", 0.0f},
  });
}

TEST(RealSyntax, TextThatIsNotARealIsRejectedByItsFirstFault) {
  const ErrorCase cases[] = {
      {"1.5x", 6103},  {"abc", 6103},     {"1.5E", 6103},   {"1.5E+", 6103},
      {"E", 6103},     {"1.5-", 6103},    {"1.5.3", 6103},  {"1e5.0", 6103},
      {"1e2e3", 6103}, {"1.5--3", 6103},  {"1,5", 6103},    {"1 5", 6103},
      {"*5", 6103},    {"..5", 6102},     {"-..5", 6102},   {"..", 6102},
      {"x..5", 6103},  {"1e99x", 6103},
  };
  for (const ErrorCase& c : cases) {
    float value = 7.0f;
    EXPECT_EQ(parseReal(c.text, value), c.error) << c.text;
    EXPECT_EQ(value, 7.0f) << c.text << ": a rejected value is not stored";
  }
}

TEST(RealSyntax, IntegersAreASignAndDigitsWithinThe32BitRange) {
  struct Case {
    std::string text;
    int error;
    int32_t value;
  };
  const Case cases[] = {
      {"12", 0, 12},
      {"+7", 0, 7},
      {"-7", 0, -7},
      {"2147483647", 0, INT32_MAX},
      {"-2147483648", 0, INT32_MIN},
      {"0000000000000000000000000012", 0, 12},
      {"+", 0, 0},
      {"-", 0, 0},
      {"2147483648", 6100, 99},
      {"-2147483649", 6100, 99},
      {"99999999999999999999999999", 6100, 99},
      {"1.0", 6101, 99},
      {"1e2", 6101, 99},
      {"Y", 6101, 99},
      {"--1", 6101, 99},
      {"1-", 6101, 99},
      {"99999999999x", 6101, 99},
  };
  for (const Case& c : cases) {
    int32_t value = 99;
    EXPECT_EQ(parseInteger(c.text, value), c.error) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(RealSyntax, ValuesAtTheTopOfTheFloatRangeRoundToTheLargestFloatOrOverflow) {
  // FLT_MAX = (2^24 - 1) * 2^104; the point halfway to 2^128 is (2^25 - 1) * 2^103,
  // and there the tie goes to the even neighbour 2^128, which is beyond range.
  const std::string largest = exactDecimal((1u << 24) - 1, 104);
  const std::string halfwayAbove = exactDecimal((1u << 25) - 1, 103);
  ASSERT_NE(halfwayAbove.back(), '0');
  std::string justBelowHalfway = halfwayAbove;
  --justBelowHalfway.back();

  expectReals({
      {largest, FLT_MAX},
      {"-" + largest, -FLT_MAX},
      {justBelowHalfway, FLT_MAX},
      {justBelowHalfway + ".999999999999999999999999999999", FLT_MAX},
  });
  const ErrorCase overflows[] = {
      {halfwayAbove, 6104},
      {"-" + halfwayAbove, 6104},
      {"1e39", 6104},
      {"1e40", 6104},
      {"-1d99", 6104},
  };
  for (const ErrorCase& c : overflows) {
    float value = 7.0f;
    EXPECT_EQ(parseReal(c.text, value), c.error) << c.text;
  }
}

TEST(RealSyntax, ValuesBelowTheNormalRangeRoundToTheNearestSubnormalOrZero) {
  const float smallest = std::numeric_limits<float>::denorm_min();  // 2^-149
  const std::string half = exactDecimal(1, -150);
  expectReals({
      {exactDecimal(1, -149), smallest},
      {half, 0.0f},  // a tie between 0 and 2^-149 goes to the even 0
      {"-" + half, -0.0f},
      {half + "1", smallest},
      {exactDecimal(3, -150), 2 * smallest},  // a tie between 1 and 2 goes to 2
      {exactDecimal(5, -150), 2 * smallest},  // a tie between 2 and 3 goes to 2
      {"1e-46", 0.0f},
      {"1e-99999", 0.0f},
  });
}

TEST(RealSyntax, ALongDigitStringIsDecidedByItsLastNonzeroDigit) {
  // 1 + 2^-24 lies halfway between 1 and the next float 1 + 2^-23 (odd, so the
  // tie goes to 1); 1 + 3 * 2^-24 lies halfway between 1 + 2^-23 and 1 + 2^-22
  // (even, so the tie goes up). A nonzero digit at place 1000 breaks each tie.
  const float one = 1.0f;
  const float oneUp = std::nextafter(one, 2.0f);
  const float oneUpUp = std::nextafter(oneUp, 2.0f);
  const std::string lowTie = exactDecimal((1u << 24) + 1, -24);
  const std::string highTie = exactDecimal((1u << 24) + 3, -24);
  std::string belowLowTie = lowTie;
  --belowLowTie.back();
  expectReals({
      {padded(lowTie, 1000), one},
      {padded(lowTie, 1000, '1'), oneUp},
      {padded(belowLowTie, 1000, '9'), one},
      {padded(belowLowTie + std::string(990, '9'), 1000, '9'), one},
      {padded(highTie, 1000), oneUpUp},
      {padded(highTie, 1000, '1'), oneUpUp},
  });
}

TEST(RealSyntax, TokensOfAMillionCharactersConvertWithTheirFullLength) {
  const std::string zeros(1'000'000, '0');
  expectReals({
      {"0." + zeros + "15e1000001", 1.5f},
      {"1" + zeros + "e-1000000", 1.0f},
      {zeros + "2.5", 2.5f},
      {"0." + zeros + "1", 0.0f},
      {"1e" + zeros + "5", 1e5f},
      {"1e-" + std::string(1'000'000, '9'), 0.0f},
      {"0e" + std::string(1'000'000, '9'), 0.0f},
      {"0." + zeros + "e" + std::string(1'000'000, '9'), 0.0f},
  });
  float real = 7.0f;
  EXPECT_EQ(parseReal("1e" + std::string(1'000'000, '9'), real), 6104);
  EXPECT_EQ(parseReal("1" + zeros, real), 6104);
  EXPECT_EQ(parseReal("1" + zeros + "x", real), 6103);

  int32_t integer = 99;
  EXPECT_EQ(parseInteger("1" + zeros, integer), 6100);
  EXPECT_EQ(parseInteger(zeros + "7", integer), 0);
  EXPECT_EQ(integer, 7);
}

TEST(RealSyntax, ConversionsRaiseNoTrapWhenTrapsAreOn) {
  // The conversion's internal overflow and underflow flags must not end the run
  // with a floating-point report: overflow is a read error, underflow silent.
  EXPECT_EXIT(
      {
        enableFloatingPointTraps();
        float overflowing = 0.0f;
        float tiny = 0.0f;
        const bool right = parseReal("1e40", overflowing) == 6104 &&
                           parseReal("1e-45", tiny) == 0 &&
                           tiny == std::numeric_limits<float>::denorm_min();
        std::exit(right ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace wgindex::testing
