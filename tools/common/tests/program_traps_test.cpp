// The program's numerics run in a tool under the program's traps: the first
// trap ends them with its report, and the tool's own arithmetic goes on
// untrapped afterwards.

#include "tools/common/program_traps.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <string>

#include "numeric/floating_point.hpp"

namespace wgindex::tools {
namespace {

// Values the compiler cannot fold away.
volatile float zero = 0.0f;
volatile float one = 1.0f;
volatile float largest = std::numeric_limits<float>::max();

std::string trapped(void (*operation)()) {
  auto body = [operation] { operation(); };
  try {
    withProgramTraps("the computation", body);
  } catch (const ProgramArithmeticError& e) {
    return e.what();
  }
  return "(no trap)";
}

TEST(ProgramTraps, TheFirstTrapEndsTheComputationWithTheRunsReport) {
  const struct {
    const char* name;
    void (*operation)();
    const char* report;
  } cases[] = {
      // Extended arithmetic stored to 32 bits, as the program computes.
      {"overflow on a store", [] { (void)round32(ext(largest) * 2.0L); },
       "the computation ends in an overflow, where a run ends with M6104"},
      {"division by zero", [] { (void)round32(ext(one) / zero); },
       "the computation ends in a division by zero, where a run ends with M6103"},
      {"invalid operation", [] { (void)round32(ext(zero) / zero); },
       "the computation ends in an invalid operation, where a run ends with M6101"},
      {"nothing", [] { (void)round32(ext(one) + one); }, "(no trap)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trapped(c.operation), c.report);
    // Afterwards the tool's arithmetic is as it was: untrapped, no flag left.
    EXPECT_EQ(fegetexcept(), 0);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT & ~FE_INEXACT), 0);
    EXPECT_TRUE(std::isinf(round32(ext(largest) * 2.0L)));
    std::feclearexcept(FE_ALL_EXCEPT);
  }
}

TEST(ProgramTraps, TheHandlerOfSigfpeIsTheOneBefore) {
  struct sigaction before{};
  ::sigaction(SIGFPE, nullptr, &before);
  trapped([] { (void)round32(ext(one) / zero); });
  struct sigaction after{};
  ::sigaction(SIGFPE, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace wgindex::tools
