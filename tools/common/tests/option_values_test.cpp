// The option values every tool reads, and the refusals that name the option.

#include "tools/common/option_values.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tools/tool_errors.hpp"

namespace wgindex::tools {
namespace {

// Calls the readers of option values directly: accepted texts are compared with the value they
// give, refused ones go through one helper that turns the UsageError into its message. A call that
// throws nothing yields a marker that matches no expected message, and any other exception escapes
// and fails the test.
std::string refusal(const std::function<void()>& read) {
  try {
    read();
  } catch (const UsageError& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(OptionValues, NumbersAreWholeTextsInRange) {
  EXPECT_EQ(finiteNumber("--dx", "0.2"), 0.2);
  EXPECT_EQ(finiteNumber("--centre", "-1e-3"), -0.001);
  EXPECT_EQ(wholeNumber("--seed", "-7"), -7);
  // Refused are an empty text, characters left after the number, a value beyond double, non-finite
  // words, and for whole numbers a fraction, an exponent or twenty digits, past the 64-bit range.
  const struct {
    std::function<void()> read;
    const char* refusal;
  } refused[] = {
      {[] { finiteNumber("--dx", ""); }, "--dx needs a finite number, not ''"},
      {[] { finiteNumber("--dx", "0.2um"); }, "--dx needs a finite number, not '0.2um'"},
      {[] { finiteNumber("--dx", "1e400"); }, "--dx needs a finite number, not '1e400'"},
      {[] { finiteNumber("--dx", "nan"); }, "--dx needs a finite number, not 'nan'"},
      {[] { finiteNumber("--dx", "inf"); }, "--dx needs a finite number, not 'inf'"},
      {[] { wholeNumber("--npts", "200.5"); }, "--npts needs a whole number, not '200.5'"},
      {[] { wholeNumber("--npts", "2e3"); }, "--npts needs a whole number, not '2e3'"},
      {[] { wholeNumber("--seed", "99999999999999999999"); }, "--seed needs a whole number, not '99999999999999999999'"},
  };
  for (const auto& r : refused) EXPECT_EQ(refusal(r.read), r.refusal);
}

TEST(OptionValues, ListsAndValuesAreCountedWithTheirEmptyParts) {
  EXPECT_EQ(commaList("--range", "10,400", 2), (std::vector<std::string>{"10", "400"}));
  // A comma at the end opens one more, empty part, which makes four here and three in '10,400,'
  // below.
  EXPECT_EQ(commaList("--start", "0,,5,", 4), (std::vector<std::string>{"0", "", "5", ""}));
  EXPECT_EQ(refusal([] { commaList("--range", "10,400,", 2); }),
            "--range needs 2 comma-separated values, not '10,400,'");

  const std::vector<std::string> arguments = {"--log", "", "--seed"};
  std::size_t i = 0;
  EXPECT_EQ(optionValue(arguments, i), "");
  EXPECT_EQ(i, 1u);
  i = 2;
  EXPECT_EQ(refusal([&] { optionValue(arguments, i); }), "--seed needs a value");
  // The empty text that optionValue returned above is refused as a name.
  i = 0;
  EXPECT_EQ(refusal([&] { optionName(arguments, i, "a file name"); }), "--log needs a file name");
}

}  // namespace
}  // namespace wgindex::tools
