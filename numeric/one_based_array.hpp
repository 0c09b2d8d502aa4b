#pragma once
// Fixed arrays indexed from 1, as the run's profiles and parameter vectors are.
// Every access is checked: no input, however absurd, may reach outside an array,
// and an index that does is a fault of the program, not of the data.

#include <array>
#include <cstdint>
#include <cstdlib>

namespace wgindex {

// Capacity of every profile array of a run.
inline constexpr int32_t MAX_POINTS = 2000;

template <class T, int32_t N>
class OneBasedArray {
 public:
  static constexpr int32_t size = N;

  T& operator()(int32_t i) {
    check(i);
    return elements_[static_cast<std::size_t>(i - 1)];
  }
  const T& operator()(int32_t i) const {
    check(i);
    return elements_[static_cast<std::size_t>(i - 1)];
  }

 private:
  static void check(int32_t i) {
    if (i < 1 || i > N) [[unlikely]] std::abort();
  }
  std::array<T, N> elements_{};
};

using PointArray = OneBasedArray<float, MAX_POINTS>;

}  // namespace wgindex
