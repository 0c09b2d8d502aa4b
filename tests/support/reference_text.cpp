#include "tests/support/reference_text.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>

#include "textio/format_real.hpp"

namespace wgindex::testing {
namespace {

constexpr int SIGNIFICANT_DIGITS_USED = 16;
constexpr int MAX_SHOWN_DIGITS = 7;
constexpr int CHUNK_BITS = 28;  // digit * 2^28 + carry stays far inside 64 bits

// The exact decimal digits of |x| while they are being worked out: digits
// [start, end) of the buffer, the point after `integerDigits` of them. The
// integer part grows to the left, the fraction to the right.
struct Expansion {
  static constexpr int SIZE = 256;
  static constexpr int FRONT = 48;  // room for the 39 integer digits of FLT_MAX
  char buffer[SIZE];
  int start = FRONT;
  int end = FRONT;
  int integerDigits = 0;
};

void multiplyByPowerOfTwo(Expansion& r, int k) {
  uint64_t carry = 0;
  for (int i = r.end; i-- > r.start;) {
    const uint64_t t = (uint64_t(r.buffer[i] - '0') << k) + carry;
    r.buffer[i] = static_cast<char>('0' + t % 10);
    carry = t / 10;
  }
  for (; carry != 0; carry /= 10) {
    r.buffer[--r.start] = static_cast<char>('0' + carry % 10);
    ++r.integerDigits;
  }
}

void divideByPowerOfTwo(Expansion& r, int k) {
  const uint64_t mask = (uint64_t{1} << k) - 1;
  uint64_t remainder = 0;
  for (int i = r.start; i < r.end; ++i) {
    const uint64_t t = remainder * 10 + uint64_t(r.buffer[i] - '0');
    r.buffer[i] = static_cast<char>('0' + (t >> k));
    remainder = t & mask;
  }
  for (; remainder != 0; remainder &= mask) {
    remainder *= 10;
    r.buffer[r.end++] = static_cast<char>('0' + (remainder >> k));
  }
}

// |x| = f * 2^q with 0.5 <= f < 1, so f * 2^24 is the integer significand.
Expansion exactExpansion(float x) {
  int q = 0;
  const float f = std::frexp(std::fabs(x), &q);
  const auto m = static_cast<uint32_t>(std::ldexp(f, 24));
  Expansion r;
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%u", m);
  std::copy_n(text, n, r.buffer + r.start);
  r.end = r.start + n;
  r.integerDigits = n;
  for (int e = q - 24; e > 0; e -= CHUNK_BITS) multiplyByPowerOfTwo(r, std::min(e, CHUNK_BITS));
  for (int e = 24 - q; e > 0; e -= CHUNK_BITS) divideByPowerOfTwo(r, std::min(e, CHUNK_BITS));
  return r;
}

// A text before it is fitted into its field: up to 39 integer digits, the
// point and the decimals, or a sign and a scientific text.
class TextBuilder {
 public:
  void put(char c) { chars_[length_++] = c; }
  void put(const char* chars, int n) {
    for (int i = 0; i < n; ++i) put(chars[i]);
  }
  // The text right-justified in w columns, or w asterisks when it is longer.
  ShortText justified(int w) const {
    ShortText field;
    field.length = w;
    if (length_ > w) {
      std::fill_n(field.chars, w, '*');
      return field;
    }
    const int blanks = w - length_;
    std::fill_n(field.chars, blanks, ' ');
    std::copy_n(chars_, length_, field.chars + blanks);
    return field;
  }

 private:
  static constexpr int CAPACITY = 64;
  char chars_[CAPACITY];
  int length_ = 0;
};

}  // namespace

ReferenceText::ReferenceText(float x) : negative_(std::signbit(x)) {
  const Expansion r = exactExpansion(x);
  const char* first =
      std::find_if(r.buffer + r.start, r.buffer + r.end, [](char c) { return c != '0'; });
  zero_ = first == r.buffer + r.end;
  // Leading zeros stay, so the point keeps its place; only the first 16
  // significant digits take part.
  const int leading = static_cast<int>(first - (r.buffer + r.start));
  length_ = std::min(r.end - r.start, leading + SIGNIFICANT_DIGITS_USED);
  std::copy_n(r.buffer + r.start, length_, digits_);
  integerDigits_ = r.integerDigits;
  p_ = zero_ ? 0 : integerDigits_ - leading;
}

// The digits of the magnitude rounded half up at decimal place `place`
// (counted from the point; zero or negative: at or left of it), behind a
// leading 0 that takes a carry, through decimal place `places`; every place
// behind `place` is 0.
ReferenceText::Rounded ReferenceText::roundedAtPlace(int place, int places) const {
  Rounded r;
  const int point = integerDigits_ + 1;
  const int size = std::max(point + places, point + place) + 1;
  for (int i = 0; i < size; ++i) r.chars[i] = i == 0 ? '0' : digitAt(i - 1);
  const int decider = point + place;
  const bool up = r.chars[decider] >= '5';
  std::fill(r.chars + decider, r.chars + size, '0');
  for (int i = decider; up && i-- > 0;) {
    if (r.chars[i] != '9') {
      ++r.chars[i];
      break;
    }
    r.chars[i] = '0';
  }
  r.length = point + places;
  return r;
}

ShortText ReferenceText::fixed(int w, int d) const {
  // Seven significant digits at most: the last kept place is min(d, 7 - p).
  const Rounded r = roundedAtPlace(std::min(d, MAX_SHOWN_DIGITS - p_), d);
  const int point = integerDigits_ + 1;
  const char* begin = r.chars;
  const char* pointAt = r.chars + point;
  const char* firstInteger = std::find_if(begin, pointAt, [](char c) { return c != '0'; });
  const bool shownNonzero = std::any_of(begin, r.chars + r.length, [](char c) { return c != '0'; });
  TextBuilder text;
  if (negative_ && shownNonzero) text.put('-');
  text.put(firstInteger, static_cast<int>(pointAt - firstInteger));  // no leading zeros
  text.put('.');
  text.put(pointAt, d);
  return text.justified(w);
}

ShortText ReferenceText::freeForm() const {
  if (!zero_ && p_ >= 1 && p_ <= 7) return fixed(15, 6);
  char mantissa[MAX_SHOWN_DIGITS];
  std::fill_n(mantissa, MAX_SHOWN_DIGITS, '0');
  int exponent = 0;
  if (!zero_) {
    const Rounded r = roundedAtPlace(MAX_SHOWN_DIGITS - p_, std::max(MAX_SHOWN_DIGITS - p_, 0));
    const char* first = std::find_if(r.chars, r.chars + r.length, [](char c) { return c != '0'; });
    const int firstIndex = static_cast<int>(first - r.chars);
    const int available = std::min(MAX_SHOWN_DIGITS, r.length - firstIndex);
    std::copy_n(first, available, mantissa);
    // r.chars[firstIndex] is digit firstIndex - 1 of the expansion.
    exponent = integerDigits_ - firstIndex;
  }
  TextBuilder text;
  if (negative_ && !zero_) text.put('-');
  text.put(mantissa[0]);
  text.put('.');
  text.put(mantissa + 1, MAX_SHOWN_DIGITS - 1);
  text.put('E');
  text.put(exponent < 0 ? '-' : '+');
  const int magnitude = std::abs(exponent);
  text.put(static_cast<char>('0' + magnitude / 10));
  text.put(static_cast<char>('0' + magnitude % 10));
  return text.justified(15);
}

namespace {

struct Field {
  int w;
  int d;
};
constexpr Field FIXED_FIELDS[] = {{10, 7}, {10, 5}, {12, 6}};
constexpr std::size_t MAX_EXAMPLES = 10;
constexpr uint64_t CHUNK = uint64_t{1} << 16;  // patterns one worker takes at a time

struct Chunk {
  const PatternRange* range;
  uint64_t firstIndex;  // index into the range: pattern first + index * stride
  uint64_t count;
};

std::vector<Chunk> chunksOf(std::span<const PatternRange> ranges) {
  std::vector<Chunk> chunks;
  for (const PatternRange& r : ranges) {
    const uint64_t count = r.end > r.first ? (r.end - r.first + r.stride - 1) / r.stride : 0;
    for (uint64_t i = 0; i < count; i += CHUNK)
      chunks.push_back({&r, i, std::min(CHUNK, count - i)});
  }
  return chunks;
}

std::string describe(uint32_t bits, float x, std::string_view actual, std::string_view expected) {
  char text[160];
  std::snprintf(text, sizeof text, "pattern 0x%08x (%.9g): \"%.*s\", reference \"%.*s\"", bits,
                static_cast<double>(x), static_cast<int>(actual.size()), actual.data(),
                static_cast<int>(expected.size()), expected.data());
  return text;
}

class Checker {
 public:
  explicit Checker(std::span<const PatternRange> ranges) : chunks_(chunksOf(ranges)) {}

  void work() {
    uint64_t compared = 0;
    uint64_t mismatches = 0;
    for (std::size_t c = next_++; c < chunks_.size(); c = next_++) {
      const Chunk& chunk = chunks_[c];
      for (uint64_t i = chunk.firstIndex; i < chunk.firstIndex + chunk.count; ++i) {
        const auto bits = static_cast<uint32_t>(chunk.range->first + i * chunk.range->stride);
        const float x = std::bit_cast<float>(bits);
        if (!std::isfinite(x)) continue;
        ++compared;
        mismatches += comparePattern(bits, x);
      }
    }
    const std::lock_guard lock(mutex_);
    result_.compared += compared;
    result_.mismatches += mismatches;
  }

  PatternCheck result() const { return result_; }

 private:
  int comparePattern(uint32_t bits, float x) {
    const ReferenceText reference(x);
    int mismatches = 0;
    const auto compare = [&](const FieldText& actual, const ShortText& expected) {
      if (actual.view() == expected.view()) return;
      ++mismatches;
      const std::lock_guard lock(mutex_);
      if (result_.examples.size() < MAX_EXAMPLES) {
        result_.examples.push_back(describe(bits, x, actual.view(), expected.view()));
      }
    };
    compare(formatReal(x, RealStyle::FreeForm, 15, 6), reference.freeForm());
    for (const Field f : FIXED_FIELDS) {
      compare(formatReal(x, RealStyle::Fixed, f.w, f.d), reference.fixed(f.w, f.d));
    }
    return mismatches;
  }

  const std::vector<Chunk> chunks_;
  std::atomic<std::size_t> next_{0};
  std::mutex mutex_;
  PatternCheck result_;
};

}  // namespace

PatternCheck checkPatterns(std::span<const PatternRange> ranges, unsigned threads) {
  Checker checker(ranges);
  std::vector<std::thread> workers;
  for (unsigned t = 1; t < std::max(threads, 1u); ++t)
    workers.emplace_back([&] { checker.work(); });
  checker.work();
  for (std::thread& w : workers) w.join();
  return checker.result();
}

}  // namespace wgindex::testing
