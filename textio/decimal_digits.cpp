#include "textio/decimal_digits.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>

namespace wgindex {
namespace {

// A finite float is m * 2^e with m < 2^24 and e from -149 (subnormals) to 104.
// For e >= 0 the value is the integer m * 2^e; for e < 0 it is m * 5^-e scaled by
// 10^e, so its exact decimal digits are those of the integer m * 5^-e. Both
// integers are formed exactly in base 10^9, where every limb is nine decimal
// digits and the leading digits can be read off the top limbs directly.
constexpr int MIN_BINARY_EXPONENT = -149;
constexpr int MAX_BINARY_EXPONENT = 104;
constexpr uint32_t SIGNIFICAND_BITS = 23;
constexpr uint32_t FRACTION_MASK = (1u << SIGNIFICAND_BITS) - 1;
constexpr uint32_t IMPLICIT_BIT = 1u << SIGNIFICAND_BITS;
constexpr uint32_t EXPONENT_MASK = 0xFF;
constexpr uint32_t NON_FINITE_EXPONENT = 0xFF;
constexpr int EXPONENT_BIAS = 150;  // biased exponent minus this is e for normals

constexpr uint64_t LIMB_BASE = 1000000000;
constexpr int LIMB_DIGITS = 9;

// m * 5^149 has 112 digits, m * 2^104 has 39: thirteen limbs hold either.
constexpr int MAX_LIMBS = 13;

// A natural number in base 10^9, least significant limb first.
struct Natural {
  std::array<uint32_t, MAX_LIMBS> limbs{};
  int count = 1;
};

// a * factor for factor < 2^24. Each limb product stays below 10^9 * 2^24, so
// it fits 64 bits and the final carry is below 10^9: at most one limb is added.
constexpr Natural timesSmall(const Natural& a, uint32_t factor) {
  Natural product;
  uint64_t carry = 0;
  for (int i = 0; i < a.count; ++i) {
    const uint64_t t = uint64_t{a.limbs[i]} * factor + carry;
    product.limbs[i] = static_cast<uint32_t>(t % LIMB_BASE);
    carry = t / LIMB_BASE;
  }
  product.count = a.count;
  if (carry != 0) product.limbs[product.count++] = static_cast<uint32_t>(carry);
  return product;
}

template <int N>
constexpr std::array<Natural, N> powersOf(uint32_t base) {
  std::array<Natural, N> powers{};
  powers[0].limbs[0] = 1;
  for (int k = 1; k < N; ++k) powers[k] = timesSmall(powers[k - 1], base);
  return powers;
}

constexpr auto POWERS_OF_TWO = powersOf<MAX_BINARY_EXPONENT + 1>(2);
constexpr auto POWERS_OF_FIVE = powersOf<-MIN_BINARY_EXPONENT + 1>(5);
// The product with m may add one limb to the largest power.
static_assert(POWERS_OF_FIVE.back().count < MAX_LIMBS);
static_assert(POWERS_OF_TWO.back().count < MAX_LIMBS);

int digitCount(uint32_t limb) {
  int n = 1;
  while (limb >= 10) {
    limb /= 10;
    ++n;
  }
  return n;
}

// Appends the last `width` decimal digits of limb (with its leading zeros) to
// the string, as far as the string has room.
void appendLimb(DecimalDigits& out, uint32_t limb, int width) {
  char place[LIMB_DIGITS];
  for (int j = width - 1; j >= 0; --j) {
    place[j] = static_cast<char>('0' + limb % 10);
    limb /= 10;
  }
  for (int j = 0; j < width && out.count < DecimalDigits::MAX_DIGITS; ++j) {
    out.digits[out.count++] = place[j];
  }
}

}  // namespace

DecimalDigits decimalDigits(float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const uint32_t biased = (bits >> SIGNIFICAND_BITS) & EXPONENT_MASK;
  const uint32_t fraction = bits & FRACTION_MASK;
  if (biased == NON_FINITE_EXPONENT) std::abort();  // the traps end a run before

  DecimalDigits out;
  if (biased == 0 && fraction == 0) {
    out.digits[0] = '0';
    out.count = 1;
    return out;
  }
  out.negative = (bits >> 31) != 0;

  // Subnormals share the scale of the smallest normal, without the implicit bit.
  const uint32_t m = biased == 0 ? fraction : fraction | IMPLICIT_BIT;
  const int e = (biased == 0 ? 1 : static_cast<int>(biased)) - EXPONENT_BIAS;
  const Natural digits = e >= 0 ? timesSmall(POWERS_OF_TWO[static_cast<std::size_t>(e)], m)
                                : timesSmall(POWERS_OF_FIVE[static_cast<std::size_t>(-e)], m);
  const int decimalScale = e >= 0 ? 0 : e;

  const int top = digits.count - 1;
  const int topDigits = digitCount(digits.limbs[static_cast<std::size_t>(top)]);
  out.exponent = topDigits + LIMB_DIGITS * top + decimalScale;

  appendLimb(out, digits.limbs[static_cast<std::size_t>(top)], topDigits);
  for (int i = top - 1; i >= 0 && out.count < DecimalDigits::MAX_DIGITS; --i) {
    appendLimb(out, digits.limbs[static_cast<std::size_t>(i)], LIMB_DIGITS);
  }
  // The first digit is nonzero, so this stops before the string is empty.
  while (out.digits[out.count - 1] == '0') --out.count;
  return out;
}

}  // namespace wgindex
