#pragma once
// The rules by which the run reconstructs the index, as results of earlier
// runs were made: the program applies them and the tools that predict,
// select or judge its reconstruction take them from here. Changing one
// changes every stored result.
//
// The wave number is k = 6.28 / lambda: 6.28 stands for 2 pi. The run holds
// it as the 32-bit real nearest 6.28, TWO_PI_AS_USED; the relation between what the run
// reconstructs and the guide's index, (2 pi / 6.28)^2, is stated with the
// decimal constant.
//
// The second difference of the smoothed field is divided by the field only
// where the field is at least FIELD_THRESHOLD; below it the bare second
// difference stands. A negative smoothed field in the range is first
// replaced by NEGATIVE_FIELD_REPLACEMENT (after it has been listed).
//
// indy.dat and the console's listing of the reconstructed points show the
// index difference, and indy.dat the fitted model, times RECORD_INDEX_SCALE.

namespace wgindex::runfiles {

inline constexpr double TWO_PI_AS_WRITTEN = 6.28;
inline constexpr float TWO_PI_AS_USED = static_cast<float>(TWO_PI_AS_WRITTEN);

inline constexpr float FIELD_THRESHOLD = 1.0E-5f;
inline constexpr float NEGATIVE_FIELD_REPLACEMENT = 1.0E-5f;

inline constexpr double RECORD_INDEX_SCALE = 1000.0;

}  // namespace wgindex::runfiles
