// Every finite 32-bit float, both signs and every binade, through the free-form
// field and the fixed-point fields of the run's records, against the slow
// reference. Uses every core; the default suite runs a sample of the same check.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/support/reference_text.hpp"

namespace wgindex::testing {
namespace {

TEST(FormatRealExhaustive, AgreesWithTheReferenceOnEveryFiniteBitPattern) {
  const PatternRange everything[] = {{0, uint64_t{1} << 32, 1}};
  const unsigned threads = std::max(std::thread::hardware_concurrency(), 1u);
  const auto start = std::chrono::steady_clock::now();
  const PatternCheck check = checkPatterns(everything, threads);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

  for (const std::string& example : check.examples) ADD_FAILURE() << example;
  EXPECT_EQ(check.mismatches, 0u);
  // 2^32 patterns less the 2 * 2^23 (both signs) with the exponent field all ones.
  EXPECT_EQ(check.compared, (uint64_t{1} << 32) - (uint64_t{1} << 24));
  std::printf("%llu values compared in 4 fields each, %llu mismatches, %.0f s on %u threads\n",
              static_cast<unsigned long long>(check.compared),
              static_cast<unsigned long long>(check.mismatches), elapsed.count(), threads);
}

}  // namespace
}  // namespace wgindex::testing
