// The captured console of a run, read by the run's own texts and layouts:
// which run of several counts, what stands where, and what is refused.

#include "runfiles/console_capture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace wgindex::runfiles {
namespace {

// One run as the console shows it (every record from its second character),
// up to the range question, for a table of the given value line.
std::string upToTheRangeQuestion(const std::string& parameterLine) {
  return "the input data are intensities(1)/field(0)\r\n"
         "   2.000000E-01    1.598352E-29\r\n"
         "the parameter s value\r\n"
         "the increment of the x coordinate [um]\r\n"
         " space      waveguide  lightwave  substrate \r\n"
         " increment   depth     lenght     ref. index\r\n"
         "  [um]       [um]       [um] \r\n" +
         parameterLine +
         "\r\n"
         " the fitting of the index to a Gaussian profile\r\n"
         "give the limit of the range to be fitted,nn1<nn2\r\n";
}

const std::string RESULT_TABLE =
    " center of  refractive  distrib.  substrat \r\n"
    " distrib    index diff. lenght    refract-inx \r\n"
    "  [um]                  [um]              \r\n"
    "**********     .0099952    5.0012000     .0000012\r\n";

const std::string CLOSING = "Stop - Program terminated.\r\n\r\n";

TEST(ConsoleCapture, ReadsTheLastOfSeveralRuns) {
  // An earlier run appended before: its table, listing and result do not count.
  const std::string first = upToTheRangeQuestion("   .5000000 10.0000000   .6330000  2.2000000") +
                            "   9.000000E-01\r\n      30.600080        9.413295    9.000000E-01\r\n" + RESULT_TABLE +
                            CLOSING;
  const std::string second =
      upToTheRangeQuestion("   .0400000 39.8000000  1.5500000  1.4500000") +
      "   3.241570E-02\r\n  -3.434844E-02\r\n   3.638336E-02\r\n   3.852471E-02\r\n"
      "      15.719990       -4.292705    3.434844E-02\r\n"
      "      15.759990       -4.221807    3.638336E-02\r\n"
      "x( 1)=    .00000\r\nx( 2)=    .01000\r\nx( 3)=    .03998\r\nx( 4)=  20.00000\r\n"
      "the value of the hi2 function is   8.55546\r\n"
      "are you willing to go on ? Y/1/,N/0/\r\n"
      "x( 1)=    .00000\r\nx( 2)=    .01000\r\nx( 3)=**********\r\nx( 4)=  20.00010\r\n"
      "the value of the hi2 function is   8.55543\r\n"
      "number of iterations 100\r\n" +
      RESULT_TABLE + CLOSING;
  const ConsoleCapture c = readConsoleCapture(first + second, "console.txt");
  EXPECT_EQ(c.parameters[0], 0.04f);
  EXPECT_EQ(c.parameters[1], 39.8f);
  EXPECT_EQ(c.lambda(), 1.55f);
  EXPECT_EQ(c.nSub(), 1.45f);
  EXPECT_EQ(c.smoothed, (std::vector<float>{3.24157E-02f, -3.434844E-02f, 3.638336E-02f, 3.852471E-02f}));
  ASSERT_EQ(c.reconstruction.size(), 2u);
  EXPECT_EQ(c.reconstruction[1].x, 15.75999f);
  EXPECT_EQ(c.reconstruction[1].deltaN1000, -4.221807f);
  EXPECT_EQ(c.reconstruction[1].ySmooth, 3.638336E-02f);
  // The last report of each parameter, none where it showed asterisks.
  EXPECT_EQ(c.finalParameters[1], 0.01f);
  EXPECT_FALSE(c.finalParameters[2].has_value());
  EXPECT_EQ(c.finalParameters[3], 20.0001f);
  // The centre too wide for its field.
  EXPECT_FALSE(c.result[0].has_value());
  EXPECT_EQ(c.result[1], 0.0099952f);
  EXPECT_EQ(c.result[2], 5.0012f);
  EXPECT_EQ(c.result[3], 0.0000012f);
  EXPECT_TRUE(c.finished);
}

TEST(ConsoleCapture, ListsATerminalsEchoedAnswersBeforeTheRangesValues) {
  // With LF ends and the blanks at the ends of the headings stripped.
  std::string text = upToTheRangeQuestion("   .0400000 39.8000000   .6330000  2.2000000") +
                     "387\r\n603\r\n   3.241570E-02\r\n   3.434844E-02\r\n";
  std::string stripped;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    std::string line = text.substr(at, end - at);
    line.erase(line.find_last_not_of(' ') + 1);
    stripped += line + "\n";
    at = end + 2;
  }
  const ConsoleCapture c = readConsoleCapture(stripped, "console.txt");
  EXPECT_EQ(c.nSub(), 2.2f);
  EXPECT_EQ(c.smoothed, (std::vector<float>{387.0f, 603.0f, 3.24157E-02f, 3.434844E-02f}));
  EXPECT_TRUE(c.reconstruction.empty());
  // The run ended before its fit: no closing message.
  EXPECT_FALSE(c.finished);
  EXPECT_FALSE(c.result[1].has_value());
}

TEST(ConsoleCapture, HasNoParametersWhereTheTableIsNotTheRuns) {
  const ConsoleCapture c = readConsoleCapture("give the limit of the range to be fitted,nn1<nn2\r\n", "console.txt");
  EXPECT_FALSE(c.nSub().has_value());
  EXPECT_TRUE(c.smoothed.empty());
}

TEST(ConsoleCapture, WithoutARangeQuestionIsRefusedWithItsName) {
  for (const std::string& text : {std::string(""), std::string("Stop - Program terminated.\r\n"),
                                 std::string("the parameter s value\n")}) {
    try {
      readConsoleCapture(text, "log.txt");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()),
                "log.txt: no range question ('give the limit of the range to be fitted,nn1<nn2'): not the console "
                "output of a run");
    }
  }
}

}  // namespace
}  // namespace wgindex::runfiles
