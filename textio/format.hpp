#pragma once
// The layout of a formatted record: an ordered list of steps, fixed when the
// system is built. Each statement that writes formatted records keeps its format
// as a constant table beside it. The format ends after its last step (the end
// step); the reversion point is the start of the last outermost group, or the
// start of the format when it has no group.

#include <span>
#include <string_view>

namespace wgindex {

struct FormatStep {
  enum class Kind { Text, IntegerField, FixedField, Skip, GroupOpen, GroupClose };

  Kind kind = Kind::Text;
  std::string_view text;  // Text
  int width = 0;          // IntegerField, FixedField
  int decimals = 0;       // FixedField
  int count = 0;          // Skip: blank columns; GroupOpen: repeat count
};

using Format = std::span<const FormatStep>;

constexpr FormatStep textStep(std::string_view t) { return {FormatStep::Kind::Text, t, 0, 0, 0}; }
constexpr FormatStep integerField(int w) { return {FormatStep::Kind::IntegerField, {}, w, 0, 0}; }
constexpr FormatStep fixedField(int w, int d) { return {FormatStep::Kind::FixedField, {}, w, d, 0}; }
constexpr FormatStep skipStep(int n) { return {FormatStep::Kind::Skip, {}, 0, 0, n}; }
constexpr FormatStep groupOpen(int r) { return {FormatStep::Kind::GroupOpen, {}, 0, 0, r}; }
constexpr FormatStep groupClose() { return {FormatStep::Kind::GroupClose, {}, 0, 0, 0}; }

}  // namespace wgindex
