#pragma once
// A slow reference for the texts of real values in records, built another way
// than the program builds them: the exact decimal expansion of the value comes
// from frexp and long multiplication or division of a decimal digit string by
// powers of two, and the rounding works at a decimal place of the fixed-point
// digit string instead of on a count of significant digits.
//
// ReferenceText(x) accepts every finite float. fixed(w, d) is the fixed-point
// field of width w with d >= 1 decimals, freeForm() the free-form field of width
// 15; both are exactly w characters, right-justified, or asterisks when the text
// is longer than the field.
//
// checkPatterns compares formatReal with the reference on bit patterns, in the
// free-form field and the three fixed-point fields of the run's records (10/7,
// 10/5, 12/6), spread over worker threads.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wgindex::testing {

struct ShortText {
  static constexpr int CAPACITY = 32;
  char chars[CAPACITY];
  int length = 0;
  std::string_view view() const { return {chars, static_cast<std::size_t>(length)}; }
};

class ReferenceText {
 public:
  explicit ReferenceText(float x);
  ShortText fixed(int w, int d) const;
  ShortText freeForm() const;

 private:
  // Digits of the magnitude with a point after integerDigits_ of them; the
  // expansion of a float has at most 39 integer and 173 fraction digits.
  static constexpr int CAPACITY = 256;
  // The working digit string of a rounding: a leading 0 for a carry, the
  // digits, and places up to the last one written.
  static constexpr int ROUNDED_CAPACITY = CAPACITY + 16;
  struct Rounded {
    char chars[ROUNDED_CAPACITY];
    int length = 0;
  };

  Rounded roundedAtPlace(int place, int places) const;
  char digitAt(int i) const { return i < length_ ? digits_[i] : '0'; }

  char digits_[CAPACITY];
  int length_ = 0;
  int integerDigits_ = 0;
  bool negative_ = false;
  bool zero_ = false;
  int p_ = 0;  // the decimal exponent: 1 for 1 <= |x| < 10
};

// Every bit pattern first, first + stride, ... below end (end <= 2^32).
struct PatternRange {
  uint64_t first = 0;
  uint64_t end = 0;
  uint64_t stride = 1;
};

struct PatternCheck {
  uint64_t compared = 0;              // finite values compared (each in four fields)
  uint64_t mismatches = 0;            // fields whose texts differ
  std::vector<std::string> examples;  // the first few mismatches, described
};

PatternCheck checkPatterns(std::span<const PatternRange> ranges, unsigned threads);

}  // namespace wgindex::testing
