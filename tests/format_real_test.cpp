// The real-to-text conversion of both output styles and the integer fields:
// listed texts, rounding and carries, the extremes of the float range, and a
// comparison with a slow reference conversion over a sample of bit patterns.

#include "textio/format_real.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "textio/format_integer.hpp"

namespace wgindex::testing {
namespace {

std::string freeForm(float x) {
  return std::string(formatReal(x, RealStyle::FreeForm, 15, 6).view());
}
std::string fixed(float x, int w, int d) {
  return std::string(formatReal(x, RealStyle::Fixed, w, d).view());
}

float fromBits(uint32_t bits) { return std::bit_cast<float>(bits); }

struct FixedCase {
  float value;
  int w;
  int d;
  const char* text;
};

TEST(FormatReal, FixedFieldsGiveTheirListedTexts) {
  const FixedCase cases[] = {
      // Width 10, 7 decimals: the parameter and result lines.
      {0.5f, 10, 7, "  .5000000"},
      {0.0f, 10, 7, "  .0000000"},
      {-0.0f, 10, 7, "  .0000000"},
      {-0.5f, 10, 7, " -.5000000"},
      {1.5f, 10, 7, " 1.5000000"},
      {12.5f, 10, 7, "12.5000000"},
      {-12.5f, 10, 7, "**********"},
      {100.0f, 10, 7, "**********"},
      {0.05f, 10, 7, "  .0500000"},
      {1.2345679f, 10, 7, " 1.2345680"},  // the eighth significant place shows 0
      // Width 10, 5 decimals: a carry through nines gains a place before the point.
      {9.999999f, 10, 5, "  10.00000"},
      {0.99999994f, 10, 5, "   1.00000"},
      {-0.0025f, 10, 5, "   -.00250"},
      // Width 12, 6 decimals: the reconstruction table.
      {12.345678f, 12, 6, "   12.345680"},
      {12345678.0f, 12, 6, "************"},
      {-12.5f, 12, 6, "  -12.500000"},
  };
  for (const FixedCase& c : cases) {
    EXPECT_EQ(fixed(c.value, c.w, c.d), c.text) << c.value << " in (" << c.w << ", " << c.d << ")";
  }
}

TEST(FormatReal, ValuesBelowTheLastPlaceRoundToOneUnitOrToAnUnsignedZero) {
  // Digit 1 of these values stands just behind the last written place, so no
  // digit is kept and that digit alone decides (the n = 0 rounding).
  const FixedCase cases[] = {
      {6.0e-8f, 10, 7, "  .0000001"},
      {5.0e-8f, 10, 7, "  .0000001"},   // 5.0000000584e-8: a half goes up
      {-5.0e-8f, 10, 7, " -.0000001"},  // a unit shown keeps its sign
      {-1.0e-8f, 10, 7, "  .0000000"},  // a zero shown loses it
      {-4.9e-8f, 10, 7, "  .0000000"},
      // 5e-6 is stored as 4.99999987e-6: below the half, so nothing is shown.
      {5.0e-6f, 10, 5, "    .00000"},
      // Further below the last place (p < -d): zeros, unsigned.
      {-1.0e-9f, 10, 7, "  .0000000"},
      {-FLT_MIN, 10, 7, "  .0000000"},
      {-std::numeric_limits<float>::denorm_min(), 12, 6, "     .000000"},
  };
  for (const FixedCase& c : cases) {
    EXPECT_EQ(fixed(c.value, c.w, c.d), c.text) << c.value << " in (" << c.w << ", " << c.d << ")";
  }
}

struct FreeCase {
  float value;
  const char* text;
};

TEST(FormatReal, FreeFormGivesFixedPointFromOneToTenMillionAndScientificElsewhere) {
  const FreeCase cases[] = {
      {1.0f, "       1.000000"},
      {1.25f, "       1.250000"},
      {12.345678f, "      12.345680"},
      {1234.5f, "    1234.500000"},
      {1234567.5f, " 1234568.000000"},
      {-1234567.0f, "-1234567.000000"},  // the widest text fills all 15 columns
      {9999999.0f, " 9999999.000000"},
      {0.5f, "   5.000000E-01"},
      {-0.0025f, "  -2.500000E-03"},
      {0.0f, "   0.000000E+00"},
      {-0.0f, "   0.000000E+00"},
      {0.99999994f, "   9.999999E-01"},  // chosen on the value before rounding
      {12345678.0f, "   1.234568E+07"},
      {1.0e7f, "   1.000000E+07"},
  };
  for (const FreeCase& c : cases) EXPECT_EQ(freeForm(c.value), c.text) << c.value;
}

TEST(FormatReal, CarryThroughNinesMovesTheExponentOrThePoint) {
  const FreeCase cases[] = {
      // 9.99999975e-6 is stored as 9.9999997474e-6: seven nines, then a 7.
      {9.99999975e-6f, "   1.000000E-05"},
      {99999997952.0f, "   1.000000E+11"},
      // 99999.99609375 rounds to two decimals' worth of digits: one more
      // place before the point, still in fixed-point form.
      {99999.99609375f, "  100000.000000"},
      {-99999.99609375f, " -100000.000000"},
  };
  for (const FreeCase& c : cases) EXPECT_EQ(freeForm(c.value), c.text) << c.value;
}

TEST(FormatReal, ExtremesOfTheFloatRangeShowTheirLeadingDigits) {
  const FreeCase cases[] = {
      {FLT_MAX, "   3.402823E+38"},
      {-FLT_MAX, "  -3.402823E+38"},
      {FLT_MIN, "   1.175494E-38"},
      {std::numeric_limits<float>::denorm_min(), "   1.401298E-45"},
      // The largest subnormal, 1.17549421e-38: below FLT_MIN by one unit of 2^-149.
      {fromBits(0x007FFFFF), "   1.175494E-38"},
      // A subnormal with few significant bits: 3 * 2^-149 = 4.2038954e-45.
      {fromBits(0x00000003), "   4.203895E-45"},
  };
  for (const FreeCase& c : cases) EXPECT_EQ(freeForm(c.value), c.text) << c.value;
}

TEST(FormatReal, TextsTooWideForTheFieldAndNonFiniteValuesBecomeAsterisks) {
  EXPECT_EQ(fixed(FLT_MAX, 12, 6), "************");
  EXPECT_EQ(fixed(1.0f, 3, 3), "***");  // ".000" alone needs four columns
  EXPECT_EQ(fixed(1.0f, 2, 1), "**");   // "1.0" needs three
  EXPECT_EQ(fixed(1.0f, 3, 1), "1.0");
  EXPECT_EQ(fixed(std::numeric_limits<float>::infinity(), 10, 7), "**********");
  EXPECT_EQ(freeForm(std::numeric_limits<float>::quiet_NaN()), "***************");
}

struct IntegerCase {
  int32_t value;
  int w;
  const char* text;
};

TEST(FormatInteger, FieldsGiveTheirListedTexts) {
  const IntegerCase cases[] = {
      {1, 2, " 1"},
      {123, 2, "**"},
      {-5, 4, "  -5"},
      {0, 4, "   0"},
      {-10, 3, "-10"},
      {-10, 2, "**"},  // the sign counts toward the width
      {INT32_MAX, 10, "2147483647"},
      {INT32_MIN, 11, "-2147483648"},
      {INT32_MIN, 10, "**********"},
  };
  for (const IntegerCase& c : cases) {
    EXPECT_EQ(formatInteger(c.value, c.w).view(), c.text) << c.value << " in width " << c.w;
  }
}

// ---- comparison with a slow reference ------------------------------------

// The exact value of a float as a decimal digit string with a point after
// `integerDigits` of its digits, made by long multiplication or long division
// of the digit string by powers of two (up to 2^28 at a time). The significand
// and exponent come from frexp, not from the bits.
struct ExactDecimal {
  std::string digits;
  int integerDigits = 0;
  bool negative = false;
};

constexpr int CHUNK_BITS = 28;  // digit * 2^28 + carry stays far inside 64 bits

void multiplyByPowerOfTwo(ExactDecimal& r, int k) {
  uint64_t carry = 0;
  for (auto c = r.digits.rbegin(); c != r.digits.rend(); ++c) {
    const uint64_t t = (uint64_t(*c - '0') << k) + carry;
    *c = static_cast<char>('0' + t % 10);
    carry = t / 10;
  }
  for (; carry != 0; carry /= 10) {
    r.digits.insert(r.digits.begin(), static_cast<char>('0' + carry % 10));
    ++r.integerDigits;
  }
}

void divideByPowerOfTwo(ExactDecimal& r, int k) {
  const uint64_t mask = (uint64_t{1} << k) - 1;
  uint64_t remainder = 0;
  for (char& c : r.digits) {
    const uint64_t t = remainder * 10 + uint64_t(c - '0');
    c = static_cast<char>('0' + (t >> k));
    remainder = t & mask;
  }
  for (; remainder != 0; remainder &= mask) {
    remainder *= 10;
    r.digits.push_back(static_cast<char>('0' + (remainder >> k)));
  }
}

ExactDecimal exactDecimal(float x) {
  int q = 0;
  const float f = std::frexp(std::fabs(x), &q);  // |x| = f * 2^q, 0.5 <= f < 1
  const auto m = static_cast<uint32_t>(std::ldexp(f, 24));
  ExactDecimal r{std::to_string(m), 0, std::signbit(x)};
  r.integerDigits = static_cast<int>(r.digits.size());
  for (int e = q - 24; e > 0; e -= CHUNK_BITS) multiplyByPowerOfTwo(r, std::min(e, CHUNK_BITS));
  for (int e = 24 - q; e > 0; e -= CHUNK_BITS) divideByPowerOfTwo(r, std::min(e, CHUNK_BITS));
  return r;
}

// The texts of the reference: rounding at a decimal place of the fixed-point
// digit string instead of to a count of significant digits.
class ReferenceText {
 public:
  explicit ReferenceText(float x) : exact_(exactDecimal(x)) {
    const std::size_t first = exact_.digits.find_first_not_of('0');
    zero_ = first == std::string::npos;
    if (zero_) return;
    p_ = exact_.integerDigits - static_cast<int>(first);
    // Only the first 16 significant digits take part.
    if (exact_.digits.size() > first + 16) exact_.digits.resize(first + 16);
  }

  std::string fixed(int w, int d) const {
    // Seven significant digits at most: the last kept place is min(d, 7 - p).
    const std::string r = roundedAtPlace(std::min(d, 7 - p_), d);
    std::string integer = r.substr(0, static_cast<std::size_t>(exact_.integerDigits) + 1);
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));  // no leading zeros
    const std::string fraction = r.substr(static_cast<std::size_t>(exact_.integerDigits) + 1);
    const bool shownNonzero = r.find_first_not_of('0') != std::string::npos;
    return justified((exact_.negative && shownNonzero ? "-" : "") + integer + "." + fraction, w);
  }

  std::string freeForm() const {
    if (!zero_ && p_ >= 1 && p_ <= 7) return fixed(15, 6);
    std::string mantissa = "0000000";
    int exponent = 0;
    if (!zero_) {
      const std::string r = roundedAtPlace(7 - p_, std::max(7 - p_, 0));
      const std::size_t first = r.find_first_not_of('0');
      mantissa = (r.substr(first) + "000000").substr(0, 7);
      exponent = exact_.integerDigits + 1 - static_cast<int>(first) - 1;
    }
    std::string text = exact_.negative && !zero_ ? "-" : "";
    text += mantissa[0];
    text += '.';
    text += mantissa.substr(1);
    text += exponent < 0 ? "E-" : "E+";
    const std::string magnitude = std::to_string(std::abs(exponent));
    text += magnitude.size() == 1 ? "0" + magnitude : magnitude;
    return justified(text, 15);
  }

 private:
  // The digits of the magnitude rounded half up at decimal place `place`
  // (negative: left of the point), with a leading 0 for a carry, through
  // decimal place `places`; every place behind `place` is 0.
  std::string roundedAtPlace(int place, int places) const {
    std::string s = "0" + exact_.digits;
    const int point = exact_.integerDigits + 1;
    s.resize(static_cast<std::size_t>(std::max(point + places, point + place) + 1), '0');
    const auto decider = static_cast<std::size_t>(point + place);
    const bool up = s[decider] >= '5';
    for (std::size_t i = decider; i < s.size(); ++i) s[i] = '0';
    for (std::size_t i = decider; up && i-- > 0;) {
      if (s[i] == '9') {
        s[i] = '0';
      } else {
        ++s[i];
        break;
      }
    }
    s.resize(static_cast<std::size_t>(point + places));
    return s;
  }

  static std::string justified(const std::string& text, int w) {
    if (static_cast<int>(text.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
  }

  ExactDecimal exact_;
  bool zero_ = false;
  int p_ = 0;
};

TEST(FormatReal, ReferenceTextsReproduceTheListedCases) {
  // The reference earns its place as an oracle only if it agrees with the
  // hand-derived texts.
  EXPECT_EQ(ReferenceText(-0.0025f).freeForm(), "  -2.500000E-03");
  EXPECT_EQ(ReferenceText(0.0f).freeForm(), "   0.000000E+00");
  EXPECT_EQ(ReferenceText(FLT_MAX).freeForm(), "   3.402823E+38");
  EXPECT_EQ(ReferenceText(1234567.5f).freeForm(), " 1234568.000000");
  EXPECT_EQ(ReferenceText(9.99999975e-6f).freeForm(), "   1.000000E-05");
  EXPECT_EQ(ReferenceText(9.999999f).fixed(10, 5), "  10.00000");
  EXPECT_EQ(ReferenceText(-5.0e-8f).fixed(10, 7), " -.0000001");
  EXPECT_EQ(ReferenceText(-1.0e-8f).fixed(10, 7), "  .0000000");
  EXPECT_EQ(ReferenceText(12345678.0f).fixed(12, 6), "************");
}

// Bit patterns compared with the reference: a stride through all 2^32 patterns
// (both signs, every binade), and every pattern in windows around the places
// where the text changes form: the free-form switches at 1 and 10^7, the carry
// at 10, the smallest value the reconstruction table shows (10^-5), the halves
// behind the last place of (10, 7) and (10, 5) fields, these three for negative
// values, the largest floats and the subnormals of both signs.
std::vector<uint32_t> sampledPatterns() {
  constexpr uint64_t STRIDE = 1000003;
  constexpr uint32_t HALF_WINDOW = 1u << 15;
  constexpr uint32_t SIGN = 0x80000000u;
  std::vector<uint32_t> patterns;
  for (uint64_t b = 0; b < (uint64_t{1} << 32); b += STRIDE)
    patterns.push_back(static_cast<uint32_t>(b));
  const uint32_t centres[] = {
      std::bit_cast<uint32_t>(1.0f),
      std::bit_cast<uint32_t>(10.0f),
      std::bit_cast<uint32_t>(1.0e7f),
      std::bit_cast<uint32_t>(-1.0e-5f),
      std::bit_cast<uint32_t>(-5.0e-8f),
      std::bit_cast<uint32_t>(-5.0e-6f),
      std::bit_cast<uint32_t>(FLT_MAX) - HALF_WINDOW + 1,
      HALF_WINDOW,
      SIGN | HALF_WINDOW,
  };
  for (const uint32_t c : centres) {
    for (uint32_t b = c - HALF_WINDOW; b != c + HALF_WINDOW; ++b) patterns.push_back(b);
  }
  return patterns;
}

TEST(FormatReal, AgreesWithTheReferenceOnSampledBitPatterns) {
  struct Field {
    int w;
    int d;
  };
  constexpr Field FIELDS[] = {{10, 7}, {10, 5}, {12, 6}};
  constexpr int MAX_REPORTED = 10;
  int mismatches = 0;
  int compared = 0;
  for (const uint32_t bits : sampledPatterns()) {
    const float x = fromBits(bits);
    if (!std::isfinite(x)) continue;
    ++compared;
    const ReferenceText reference(x);
    std::vector<std::pair<std::string, std::string>> pairs = {{freeForm(x), reference.freeForm()}};
    for (const Field f : FIELDS) pairs.emplace_back(fixed(x, f.w, f.d), reference.fixed(f.w, f.d));
    for (const auto& [actual, expected] : pairs) {
      if (actual == expected) continue;
      if (++mismatches <= MAX_REPORTED) {
        ADD_FAILURE() << "pattern 0x" << std::hex << bits << std::dec << " ("
                      << std::setprecision(9) << x << "): \"" << actual << "\", reference \""
                      << expected << "\"";
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << compared << " values";
  EXPECT_GT(compared, 500000);
}

}  // namespace
}  // namespace wgindex::testing
