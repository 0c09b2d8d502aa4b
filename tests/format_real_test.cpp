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
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/reference_text.hpp"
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

TEST(FormatReal, ReferenceTextsReproduceTheListedCases) {
  // The reference earns its place as an oracle only if it agrees with the
  // hand-derived texts.
  EXPECT_EQ(ReferenceText(-0.0025f).freeForm().view(), "  -2.500000E-03");
  EXPECT_EQ(ReferenceText(0.0f).freeForm().view(), "   0.000000E+00");
  EXPECT_EQ(ReferenceText(FLT_MAX).freeForm().view(), "   3.402823E+38");
  EXPECT_EQ(ReferenceText(1234567.5f).freeForm().view(), " 1234568.000000");
  EXPECT_EQ(ReferenceText(9.99999975e-6f).freeForm().view(), "   1.000000E-05");
  EXPECT_EQ(ReferenceText(std::numeric_limits<float>::denorm_min()).freeForm().view(),
            "   1.401298E-45");
  EXPECT_EQ(ReferenceText(9.999999f).fixed(10, 5).view(), "  10.00000");
  EXPECT_EQ(ReferenceText(-5.0e-8f).fixed(10, 7).view(), " -.0000001");
  EXPECT_EQ(ReferenceText(-1.0e-8f).fixed(10, 7).view(), "  .0000000");
  EXPECT_EQ(ReferenceText(12345678.0f).fixed(12, 6).view(), "************");
}

// Every bit pattern of a binade [2^k, 2^(k+1)), of one sign.
PatternRange binade(float lowest, bool negative, uint64_t stride) {
  const uint32_t sign = negative ? 0x80000000u : 0u;
  const uint32_t first = std::bit_cast<uint32_t>(lowest) | sign;
  return {first, uint64_t{first} + 0x00800000u, stride};
}

// Every 997th of all 2^32 patterns (both signs, every binade, the non-finite
// ones skipped), and whole binades where the text changes form or its rounding
// is most delicate: both sides of 1 (the free-form switch), the two binades from
// 2^-18 to 2^-16 that hold 5e-6 and 1e-5 (the half behind the last place of
// the 10/5 field and the smallest value it shows), negative so that the sign
// rules of values shown as zero take part, the one holding 1e7 (the switch back
// to scientific form), the largest finite binade, and the subnormals (negative,
// with -0.0). An ASan/UBSan build runs about four times slower, so there the
// binades are taken at a stride of 5.
constexpr uint64_t WHOLE_RANGE_STRIDE = 997;
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t BINADE_STRIDE = 5;
#else
constexpr uint64_t BINADE_STRIDE = 1;
#endif

constexpr int SAMPLED_BINADES = 7;

std::vector<PatternRange> sampledRanges() {
  return {
      {0, uint64_t{1} << 32, WHOLE_RANGE_STRIDE},
      binade(0.5f, false, BINADE_STRIDE),
      binade(1.0f, false, BINADE_STRIDE),
      binade(std::ldexp(1.0f, -18), true, BINADE_STRIDE),
      binade(std::ldexp(1.0f, -17), true, BINADE_STRIDE),
      binade(std::ldexp(1.0f, 23), false, BINADE_STRIDE),
      binade(std::ldexp(1.0f, 127), false, BINADE_STRIDE),
      // The subnormals share the exponent field 0 with zero.
      binade(0.0f, true, BINADE_STRIDE),
  };
}

TEST(FormatReal, AgreesWithTheReferenceOnEvery997thPatternAndWholeBinades) {
  const std::vector<PatternRange> ranges = sampledRanges();
  const PatternCheck check =
      checkPatterns(ranges, std::min(std::thread::hardware_concurrency(), 8u));
  for (const std::string& example : check.examples) ADD_FAILURE() << example;
  EXPECT_EQ(check.mismatches, 0u) << "of " << check.compared << " values in four fields each";
  // The binades alone hold 2^23 finite patterns each.
  EXPECT_GT(check.compared, SAMPLED_BINADES * (uint64_t{1} << 23) / BINADE_STRIDE);
}

}  // namespace
}  // namespace wgindex::testing
