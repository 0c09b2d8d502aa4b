#pragma once
// Real-to-text conversion shared by free-form and formatted output.
//
// formatReal(value, style, w, d) returns exactly w characters: the text of the
// value right-justified in w columns, or w asterisks when the text is longer.
//   Fixed:    fixed-point text with d decimals (d >= 1), no zero before the point.
//   FreeForm: w = 15, d = 6; fixed-point for 1 <= |x| < 1e7, else scientific
//             d.ddddddE+xx (zero gives 0.000000E+00).
// The digits are the first 16 of the exact decimal expansion of the value,
// rounded to at most 7 significant digits with halves away from zero; places
// beyond those are zeros. Negative zero, and a negative value that rounds to no
// nonzero digit, are written without a sign.

#include <string_view>

namespace wgindex {

enum class RealStyle { Fixed, FreeForm };

struct FieldText {
  static constexpr int CAPACITY = 64;
  char chars[CAPACITY];
  int length = 0;
  std::string_view view() const { return {chars, static_cast<std::size_t>(length)}; }
};

FieldText formatReal(float value, RealStyle style, int w, int d);

}  // namespace wgindex
