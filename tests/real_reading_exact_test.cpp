// Every real that free-form reading accepts goes to the nearest 32-bit float
// (ties to the even one), and a value that rounds beyond the largest float is
// F6104. The expected floats come from exact integer arithmetic on the decimal
// digits of each token, written here: the value D * 10^E is compared with the
// points halfway between neighbouring floats, so no conversion of a library
// decides the outcome. Long double is not enough for this: a halfway point has
// up to 113 significant digits, and a token may hold any number of them.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/support/string_source.hpp"
#include "textio/read_free.hpp"
#include "textio/real_syntax.hpp"

namespace wgindex::testing {
namespace {

constexpr int REAL_OVERFLOW = 6104;

// ---- exact arithmetic -------------------------------------------------------

// A natural number, least significant 32-bit word first, no leading zero words.
class Natural {
 public:
  Natural() = default;
  explicit Natural(uint64_t v) {
    for (; v != 0; v >>= 32) words_.push_back(static_cast<uint32_t>(v));
  }
  static Natural fromDecimal(const std::string& digits) {
    Natural n;
    for (const char c : digits) n.multiplyAdd(10, static_cast<uint32_t>(c - '0'));
    return n;
  }

  bool isZero() const { return words_.empty(); }

  void multiplyAdd(uint32_t factor, uint32_t addend) {
    uint64_t carry = addend;
    for (uint32_t& w : words_) {
      const uint64_t t = uint64_t{w} * factor + carry;
      w = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) words_.push_back(static_cast<uint32_t>(carry));
  }

  void timesPowerOfTen(int k) {
    for (; k >= 9; k -= 9) multiplyAdd(1'000'000'000, 0);
    for (; k > 0; --k) multiplyAdd(10, 0);
  }

  void timesPowerOfFive(int k) {
    for (; k >= 13; k -= 13) multiplyAdd(1'220'703'125, 0);  // 5^13
    for (; k > 0; --k) multiplyAdd(5, 0);
  }

  void shiftLeft(int bits) {
    if (isZero()) return;
    const auto wordShift = static_cast<std::size_t>(bits / 32);
    const int bitShift = bits % 32;
    if (bitShift != 0) {
      uint32_t carry = 0;
      for (uint32_t& w : words_) {
        const uint32_t next = w >> (32 - bitShift);
        w = (w << bitShift) | carry;
        carry = next;
      }
      if (carry != 0) words_.push_back(carry);
    }
    words_.insert(words_.begin(), wordShift, 0u);
  }

  Natural& operator+=(const Natural& b) {
    if (words_.size() < b.words_.size()) words_.resize(b.words_.size(), 0u);
    uint64_t carry = 0;
    for (std::size_t i = 0; i < words_.size(); ++i) {
      const uint64_t t = uint64_t{words_[i]} + (i < b.words_.size() ? b.words_[i] : 0) + carry;
      words_[i] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) words_.push_back(static_cast<uint32_t>(carry));
    return *this;
  }

  friend int compare(const Natural& a, const Natural& b) {
    if (a.words_.size() != b.words_.size()) return a.words_.size() < b.words_.size() ? -1 : 1;
    for (std::size_t i = a.words_.size(); i-- > 0;) {
      if (a.words_[i] != b.words_[i]) return a.words_[i] < b.words_[i] ? -1 : 1;
    }
    return 0;
  }

  // The decimal digits, most significant first ("0" for zero).
  std::string decimal() const {
    Natural n = *this;
    std::string reversed;
    while (!n.isZero()) reversed += static_cast<char>('0' + n.divideBySmall(10));
    if (reversed.empty()) return "0";
    return {reversed.rbegin(), reversed.rend()};
  }

 private:
  uint32_t divideBySmall(uint32_t divisor) {
    uint64_t remainder = 0;
    for (std::size_t i = words_.size(); i-- > 0;) {
      const uint64_t t = (remainder << 32) | words_[i];
      words_[i] = static_cast<uint32_t>(t / divisor);
      remainder = t % divisor;
    }
    while (!words_.empty() && words_.back() == 0) words_.pop_back();
    return static_cast<uint32_t>(remainder);
  }

  std::vector<uint32_t> words_;
};

// Bit patterns of nonnegative floats count the floats in order, 0 to 0x7F7FFFFF;
// 0x7F800000 stands for 2^128, the even neighbour above the largest float that
// a rounding beyond range would reach.
constexpr uint32_t BEYOND_RANGE = 0x7F800000u;

// The float of a pattern times 2^149, an integer for every float.
Natural scaledFloat(uint32_t pattern) {
  const uint32_t biased = pattern >> 23;
  const uint32_t fraction = pattern & 0x7FFFFFu;
  Natural n(biased == 0 ? fraction : fraction | 0x800000u);
  if (biased > 1) n.shiftLeft(static_cast<int>(biased) - 1);
  return n;
}

// The point halfway between the floats of two neighbouring patterns, times 2^150.
Natural scaledHalfway(uint32_t lower) {
  Natural sum = scaledFloat(lower);
  sum += scaledFloat(lower + 1);
  return sum;
}

// A decimal value D * 10^E, compared exactly with numbers given times 2^150:
// both sides are brought to integers, D * 2^150 * 10^E against n * 10^-E.
class DecimalValue {
 public:
  DecimalValue(const std::string& digits, int exponent)
      : value_(Natural::fromDecimal(digits)), divisorExponent_(exponent < 0 ? -exponent : 0) {
    value_.shiftLeft(150);
    if (exponent > 0) value_.timesPowerOfTen(exponent);
  }
  bool isZero() const { return value_.isZero(); }
  // The sign of D * 10^E - n * 2^-150.
  int compareWithScaled(Natural n) const {
    n.timesPowerOfTen(divisorExponent_);
    return compare(value_, n);
  }

 private:
  Natural value_;
  int divisorExponent_;
};

struct Nearest {
  bool overflow = false;
  uint32_t pattern = 0;  // of the magnitude
};

// The nearest float to a decimal value, ties to the even pattern. The search
// starts from a guess (any float near the value will do; long double gives
// one) and walks to the neighbour while the value lies beyond a halfway point;
// the exact comparisons alone decide.
Nearest nearestFloat(const std::string& digits, int exponent) {
  const DecimalValue v(digits, exponent);
  if (v.isZero()) return {};
  const std::string text = digits + "e" + std::to_string(exponent);
  const long double guess = std::strtold(text.c_str(), nullptr);
  uint32_t c = std::bit_cast<uint32_t>(static_cast<float>(std::fmin(guess, FLT_MAX)));
  for (;;) {
    const int above = v.compareWithScaled(scaledHalfway(c));
    if (above > 0 || (above == 0 && (c & 1u) != 0)) {
      ++c;
      if (c == BEYOND_RANGE) return {true, 0};
      continue;
    }
    if (c == 0) break;
    const int below = v.compareWithScaled(scaledHalfway(c - 1));
    if (below < 0 || (below == 0 && (c & 1u) != 0)) {
      --c;
      continue;
    }
    break;
  }
  return {false, c};
}

// ---- tokens ------------------------------------------------------------------

// A real written some way, with the exact value it stands for: +-D * 10^E.
struct RealToken {
  std::string text;
  std::string digits;
  int exponent = 0;
  bool negative = false;
};

// A decimal value D * 10^E: the digit string D and the exponent E.
struct ExactDecimal {
  std::string digits;
  int exponent = 0;
};

// n * 2^-150 exactly, as n * 5^150 * 10^-150.
ExactDecimal exactOfScaled(const Natural& n) {
  Natural d = n;
  d.timesPowerOfFive(150);
  return {d.decimal(), -150};
}

ExactDecimal exactHalfway(uint32_t lower) { return exactOfScaled(scaledHalfway(lower)); }
ExactDecimal exactFloat(uint32_t pattern) {
  Natural n = scaledFloat(pattern);
  n.shiftLeft(1);
  return exactOfScaled(n);
}

// The significant digits of D * 10^E without leading and trailing zeros.
ExactDecimal trimmed(ExactDecimal x) {
  const std::size_t first = x.digits.find_first_not_of('0');
  if (first == std::string::npos) return {"0", 0};
  const std::size_t last = x.digits.find_last_not_of('0');
  x.exponent += static_cast<int>(x.digits.size() - 1 - last);
  x.digits = x.digits.substr(first, last - first + 1);
  return x;
}

// Writes D * 10^E in a form chosen by the generator: a sign or none, the point
// anywhere in the digits or left out, leading zeros, and an exponent with any
// of the letters E, e, D, d or only its sign ("1.5-3"), with or without a sign
// and leading zeros, or no exponent when it is zero.
class TokenWriter {
 public:
  explicit TokenWriter(uint64_t seed) : random_(seed) {}

  RealToken write(const ExactDecimal& x, bool negative) {
    RealToken t{"", x.digits, x.exponent, negative};
    if (negative) {
      t.text += '-';
    } else if (chance(3)) {
      t.text += '+';
    }
    if (chance(4)) t.text += std::string(pick(0, 3), '0');
    const int length = static_cast<int>(x.digits.size());
    const bool point = !chance(4);
    const int before = point ? pick(0, length) : length;
    t.text += x.digits.substr(0, static_cast<std::size_t>(before));
    if (point) t.text += '.';
    t.text += x.digits.substr(static_cast<std::size_t>(before));
    if (point && chance(4)) t.text += std::string(pick(1, 3), '0');
    const long written = long{x.exponent} + (length - before);
    if (written == 0 && chance(2)) return t;
    t.text += exponentText(written);
    return t;
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int oneIn) { return pick(1, oneIn) == 1; }
  std::mt19937_64& engine() { return random_; }

 private:
  std::string exponentText(long written) {
    static constexpr char LETTERS[] = {'E', 'e', 'D', 'd'};
    std::string magnitude =
        std::string(chance(5) ? pick(1, 3) : 0, '0') + std::to_string(std::labs(written));
    const char sign = written < 0 ? '-' : '+';
    if (chance(5)) return sign + magnitude;  // only the sign marks the exponent
    std::string text(1, LETTERS[pick(0, 3)]);
    if (written < 0 || chance(2)) text += sign;
    return text + magnitude;
  }

  std::mt19937_64 random_;
};

std::string readable(const std::string& text) {
  if (text.size() <= 80) return text;
  return text.substr(0, 40) + "...(" + std::to_string(text.size()) + " characters)";
}

// Reads the token and compares with the exact nearest float; false on a
// mismatch, which is reported once per token.
bool readsNearest(const RealToken& t) {
  const Nearest expected = nearestFloat(t.digits, t.exponent);
  float value = 12345.0f;
  const int error = parseReal(t.text, value);
  if (expected.overflow) {
    EXPECT_EQ(error, REAL_OVERFLOW) << readable(t.text) << " is beyond the largest float";
    return error == REAL_OVERFLOW;
  }
  const uint32_t expectedBits = expected.pattern | (t.negative ? 0x80000000u : 0u);
  const bool right = error == 0 && std::bit_cast<uint32_t>(value) == expectedBits;
  EXPECT_TRUE(right) << readable(t.text) << ": error " << error << ", read 0x" << std::hex
                     << std::bit_cast<uint32_t>(value) << ", nearest 0x" << expectedBits;
  return right;
}

// ---- the reference checks itself -----------------------------------------

TEST(ExactNearestFloat, FindsTheKnownNeighboursOfHalfwayPoints) {
  // 1 + 2^-24 is halfway between 1 (even) and 1 + 2^-23: the tie goes to 1.
  const uint32_t one = std::bit_cast<uint32_t>(1.0f);
  EXPECT_EQ(nearestFloat("100000005960464477539062500", -26).pattern, one);
  EXPECT_EQ(nearestFloat("100000005960464477539062501", -26).pattern, one + 1);
  EXPECT_EQ(nearestFloat("15", -1).pattern, std::bit_cast<uint32_t>(1.5f));
  // 2^-150 lies halfway between 0 and the smallest subnormal: the tie goes to 0.
  const ExactDecimal halfSmallest = exactHalfway(0);
  EXPECT_EQ(nearestFloat(halfSmallest.digits, halfSmallest.exponent).pattern, 0u);
  EXPECT_EQ(nearestFloat(halfSmallest.digits + "1", halfSmallest.exponent - 1).pattern, 1u);
  // Halfway between the largest float and 2^128 the tie goes beyond range.
  const ExactDecimal top = exactHalfway(0x7F7FFFFFu);
  EXPECT_EQ(trimmed(top).digits, "340282356779733661637539395458142568448");
  EXPECT_TRUE(nearestFloat(top.digits, top.exponent).overflow);
  EXPECT_EQ(nearestFloat("340282356779733661637539395458142568447", 0).pattern, 0x7F7FFFFFu);
  EXPECT_TRUE(nearestFloat("1", 39).overflow);
}

// ---- reading ---------------------------------------------------------------

// Places where the nearest float is hardest to get: the top of the range and
// the halfway point beyond it, the smallest subnormal and half of it, the
// largest subnormal and the smallest normal with the point between them, the
// neighbours of 1, and the halfway points there; each exactly, and a hair above
// and below (a last digit one unit up or down, far behind the significant ones).
std::vector<ExactDecimal> boundaryValues() {
  const uint32_t one = std::bit_cast<uint32_t>(1.0f);
  const std::vector<ExactDecimal> exact = {
      exactFloat(0x7F7FFFFFu), exactHalfway(0x7F7FFFFFu), exactHalfway(0x7F7FFFFEu),
      exactFloat(1),           exactHalfway(0),           exactHalfway(1),
      exactFloat(0x7FFFFFu),   exactFloat(0x800000u),     exactHalfway(0x7FFFFFu),
      exactHalfway(0x7FFFFEu), exactFloat(one),           exactHalfway(one),
      exactHalfway(one - 1),   exactHalfway(one + 1),
  };
  std::vector<ExactDecimal> values;
  for (const ExactDecimal& e : exact) {
    const ExactDecimal t = trimmed(e);
    values.push_back(t);
    // A hair above: the digits, zeros up to place 300, then a 1.
    const int padding = 300 - static_cast<int>(t.digits.size());
    values.push_back({t.digits + std::string(static_cast<std::size_t>(padding - 1), '0') + "1",
                      t.exponent - padding});
    // A hair below: the last digit one less, then nines up to place 300.
    std::string below = t.digits;
    --below.back();  // trimmed, so the last digit is nonzero
    values.push_back(
        {below + std::string(static_cast<std::size_t>(padding), '9'), t.exponent - padding});
  }
  // Round decimal texts people write at the ends of the range: 3.4028235e38
  // is below the halfway point beyond the largest float, 3.4028236e38 above;
  // 7e-46 is below half the smallest subnormal (7.0064923e-46), 7.1e-46 above.
  const std::vector<ExactDecimal> written = {
      {"34028235", 31},
      {"34028236", 31},
      {"34028234664", 28},
      {"34028235677973366", 22},
      {"7", -46},
      {"71", -47},
      {"1", -45},
      {"14", -46},
      {"11754943", -45},
      {"70064923216240854", -62},
      {"70064923216240853", -62},
  };
  values.insert(values.end(), written.begin(), written.end());
  return values;
}

TEST(RealReading, BoundaryValuesGoToTheNearestFloatInEveryWrittenForm) {
  TokenWriter writer(20261222);
  constexpr int FORMS_PER_VALUE = 40;
  int wrong = 0;
  for (const ExactDecimal& v : boundaryValues()) {
    for (int form = 0; form < FORMS_PER_VALUE; ++form) {
      if (!readsNearest(writer.write(v, form % 2 == 1))) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Random tokens of three kinds: a random float's exact expansion cut to 1 to
// 12 digits (what people and programs write), a random halfway point exactly
// or a hair beside it with the tail at places 190 to 260 (around the digits
// the reader keeps), and random digit strings of up to 60 digits with any
// exponent from below the subnormals to beyond the top.
#if defined(__SANITIZE_ADDRESS__)
constexpr int RANDOM_TOKENS = 100000;
#else
constexpr int RANDOM_TOKENS = 300000;
#endif

ExactDecimal cut(ExactDecimal x, int digits) {
  x = trimmed(x);
  const int length = static_cast<int>(x.digits.size());
  if (length <= digits) return x;
  x.exponent += length - digits;
  x.digits.resize(static_cast<std::size_t>(digits));
  return x;
}

ExactDecimal beside(ExactDecimal x, int place, bool above) {
  x = trimmed(x);
  const int padding = place - static_cast<int>(x.digits.size());
  if (padding < 1) return x;
  if (above) {
    x.digits += std::string(static_cast<std::size_t>(padding - 1), '0') + "1";
  } else {
    --x.digits.back();
    x.digits += std::string(static_cast<std::size_t>(padding), '9');
  }
  x.exponent -= padding;
  return x;
}

TEST(RealReading, RandomTokensGoToTheNearestFloat) {
  TokenWriter writer(4242);
  std::uniform_int_distribution<uint32_t> finitePattern(0, 0x7F7FFFFFu);
  int wrong = 0;
  for (int i = 0; i < RANDOM_TOKENS && wrong < 10; ++i) {
    ExactDecimal x;
    switch (i % 3) {
      case 0:
        x = cut(exactFloat(finitePattern(writer.engine())), writer.pick(1, 12));
        break;
      case 1: {
        const ExactDecimal halfway = exactHalfway(finitePattern(writer.engine()));
        const int kind = writer.pick(0, 2);
        x = kind == 0 ? trimmed(halfway) : beside(halfway, writer.pick(190, 260), kind == 1);
        break;
      }
      default: {
        std::string digits(static_cast<std::size_t>(writer.pick(1, 60)), '0');
        for (char& c : digits) c = static_cast<char>('0' + writer.pick(0, 9));
        x = {digits, writer.pick(-110, 40)};
        break;
      }
    }
    if (!readsNearest(writer.write(x, writer.chance(2)))) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

TEST(RealReading, FreeFormStatementsReadEveryValueOfTheirLinesExactly) {
  // Three reals per statement, apart by blanks, tabs, commas and line ends
  // (LF, CR LF or a bare CR before the LF), and nothing but exact values.
  TokenWriter writer(77);
  std::uniform_int_distribution<uint32_t> finitePattern(0, 0x7F7FFFFEu);
  static constexpr const char* SEPARATORS[] = {" ", "  ", "\t", ",", " , ", "\n", "\r\n", "\n\n"};
  for (int statement = 0; statement < RANDOM_TOKENS / 30; ++statement) {
    RealToken tokens[3];
    std::string line;
    for (int k = 0; k < 3; ++k) {
      const ExactDecimal halfway = exactHalfway(finitePattern(writer.engine()));
      tokens[k] =
          writer.write(beside(halfway, writer.pick(100, 220), writer.chance(2)), writer.chance(2));
      line += tokens[k].text;
      line += k < 2 ? SEPARATORS[writer.pick(0, 7)] : "\r\n";
    }
    StringSource source(line);
    float values[3] = {};
    const IoItem items[] = {IoItem::into(values[0]), IoItem::into(values[1]),
                            IoItem::into(values[2])};
    ASSERT_EQ(readFree(source, items), 0) << readable(line);
    for (int k = 0; k < 3; ++k) {
      const Nearest expected = nearestFloat(tokens[k].digits, tokens[k].exponent);
      ASSERT_FALSE(expected.overflow);
      EXPECT_EQ(std::bit_cast<uint32_t>(values[k]),
                expected.pattern | (tokens[k].negative ? 0x80000000u : 0u))
          << readable(tokens[k].text) << " in " << readable(line);
    }
  }
}

}  // namespace
}  // namespace wgindex::testing
