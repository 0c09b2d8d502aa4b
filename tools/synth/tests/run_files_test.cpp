// The numbers of the run files read back as the 32-bit floats they stand for,
// in the fewest digits.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tools/synth/run_files.hpp"

namespace wgindex::synth {
namespace {

TEST(FloatText, IsTheShortestDecimalThatReadsBackAsTheSameFloat) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.2f, "0.2"},       {39.8f, "39.8"},           {2.2f, "2.2"},   {1.0f, "1"},
      {0.0f, "0"},         {0.19474605f, "0.19474605"}, {1e-21f, "1e-21"},
      {1.4e-45f, "1e-45"},  // the smallest subnormal
      {-0.0025f, "-0.0025"},
  };
  for (const Case& c : cases) {
    const std::string text = floatText(c.value);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), c.value) << text;
  }
}

}  // namespace
}  // namespace wgindex::synth
