// The files a run reads, as the run reads them, and as the tools write them:
// xdat, dfield.dat and the answers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runfiles/measured_samples.hpp"
#include "runfiles/run_answers.hpp"
#include "runfiles/run_description.hpp"
#include "runfiles/value_text.hpp"
#include "textio/run_error.hpp"

namespace wgindex::runfiles {
namespace {

// The reader's own words for an error number, as the messages quote them.
std::string f(int error) { return "(F" + std::to_string(error) + ": " + std::string(errorMessage(error)) + ")"; }

template <class Read>
std::string refusal(Read read) {
  try {
    read();
  } catch (const InputError& e) {
    return e.what();
  }
  return "accepted";
}

TEST(MeasuredSamples, TakeTheFreeFormsTheRunAccepts) {
  // A repeat count (one statement takes one copy and drops the rest of its
  // line), a D exponent, a remark after a comma, empty lines between samples
  // and CR LF ends; the lines after the last sample are not read.
  const MeasuredSamples s = readMeasuredSamples("3*0.2\r\n2.0D-1\r\n\r\n\r\n0.25, the peak\r\n-1.5E+00 x\r\nnot read\r\n", 4);
  EXPECT_EQ(s.values, (std::vector<float>{0.2f, 0.2f, 0.25f, -1.5f}));
  EXPECT_EQ(s.lines, (std::vector<int>{1, 2, 5, 6}));
}

TEST(MeasuredSamples, AreRefusedWithTheLineAndTheSample) {
  EXPECT_EQ(refusal([] { readMeasuredSamples("1\n1\n1.2.3\n1\n", 4); }),
            "dfield.dat line 3: sample 3 of the 4 that xdat line 3 asks for cannot be read " +
                f(errors::NOT_A_REAL));
  EXPECT_EQ(refusal([] { readMeasuredSamples("1\n1\n\n1\n", 5); }),
            "dfield.dat ends before sample 4 of the 5 that xdat line 3 asks for");
}

TEST(MeasuredSamples, AreCountedAsTheRunWouldTakeThemUpToTheFirstThatDoesNotRead) {
  // The free forms above, up to the line that is no number; a slash is a null
  // value, which a run takes as a sample (it keeps what the sample held).
  EXPECT_EQ(samplesHeld("3*0.2\r\n2.0D-1\r\n\r\n\r\n0.25, the peak\r\n-1.5E+00 x\r\nnot read\r\n7\n"), 4u);
  EXPECT_EQ(samplesHeld("1\n\n2\n/\n\n"), 3u);
  EXPECT_EQ(samplesHeld(""), 0u);
}

TEST(RunDescription, IsReadLineByLineAsTheRunReadsIt) {
  // The count from columns 1 to 4 only ("  20 0" is 20), a D exponent, a
  // repeat count, a remark, an empty line before line 9 and a null value
  // (the comma) that leaves the step of the baseline at 0.
  const RunDescription d = readRunDescription(
      "2.0D-1 um\n39.8\n  20 0\n.633\n1*2.2\n0\n0.01, dn\n5\n\n20\n,\n1e-3\n0.5\n0.5\n");
  EXPECT_EQ(d.dx, 0.2f);
  EXPECT_EQ(d.guideDepth, 39.8f);
  EXPECT_EQ(d.npts, 20);
  EXPECT_EQ(d.lambda, 0.633f);
  EXPECT_EQ(d.nSub, 2.2f);
  EXPECT_EQ(d.start, (std::array<float, 4>{0.0f, 0.01f, 5.0f, 20.0f}));
  EXPECT_EQ(d.step, (std::array<float, 4>{0.0f, 0.001f, 0.5f, 0.5f}));
}

TEST(RunDescription, NamesTheValueThatCannotBeRead) {
  EXPECT_EQ(refusal([] { readRunDescription("0.5\n0\nfour\n"); }),
            "xdat line 3: the number of samples (line 3, columns 1 to 4) cannot be read " + f(errors::NOT_AN_INTEGER));
  EXPECT_EQ(refusal([] { readRunDescription("0.5\n0\n4\n0.633\n2.2\n0\n0.01\n5\n20\n"); }),
            "xdat ends before the search step of the baseline (line 10)");
}

TEST(RunAnswers, AreReadAsTheConsoleReadsThem) {
  // The data kind with a remark on its line, s on the next; an empty line; a
  // null increment keeps the spacing from xdat; the go-on answers end at the
  // first 0, after which nothing is read.
  const RunAnswers a = readRunAnswers("1 intensities 0.5\n2.5E-3\n\n,\n441\n549\n1\n\n1\n0\nY\n", 0.2f, "answers.txt");
  EXPECT_EQ(a.dataKind, 1);
  EXPECT_EQ(a.s, 0.0025f);
  EXPECT_EQ(a.increment, 0.2f);
  EXPECT_EQ(a.nn1, 441);
  EXPECT_EQ(a.nn2, 549);
  EXPECT_EQ(a.goOn, (std::vector<int32_t>{1, 1, 0}));
  // Without any go-on answer the text may end after nn2.
  EXPECT_TRUE(readRunAnswers("0\n0\n0.04\n1\n10", 0.2f, "answers.txt").goOn.empty());
}

TEST(RunAnswers, AreRefusedWithTheAnswerThatCannotBeRead) {
  EXPECT_EQ(refusal([] { readRunAnswers("1\n0.5\n0.04\n441\n", 0.2f, "my answers"); }),
            "my answers ends before nn2 (answer 5)");
  EXPECT_EQ(refusal([] { readRunAnswers("1\n0.5\n0.04\n441\n549\nY\n", 0.2f, "answers.txt"); }),
            "answers.txt line 6: the answer to go-on question 1 (answer 6) cannot be read " +
                f(errors::NOT_AN_INTEGER));
  // The increment is a real, nn1 an integer.
  EXPECT_EQ(refusal([] { readRunAnswers("1\n0.5\n0.04\n44.1\n549\n", 0.2f, "answers.txt"); }),
            "answers.txt line 4: nn1 (answer 4) cannot be read " + f(errors::NOT_AN_INTEGER));
}

TEST(FloatText, IsTheShortestDecimalThatReadsBackAsTheSameFloat) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.2f, "0.2"},       {39.8f, "39.8"},             {2.2f, "2.2"},   {1.0f, "1"},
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

TEST(RunInputTexts, HoldOneValueALineAndReadBackAsWritten) {
  RunDescription d;
  d.dx = 0.2f;
  d.guideDepth = 39.8f;
  d.npts = 200;
  d.lambda = 0.633f;
  d.nSub = 2.2f;
  d.start = {0.0f, 0.01f, 5.0f, 20.0f};
  d.step = {0.001f, 0.001f, 0.5f, 0.5f};
  const std::string xdat = runDescriptionText(d);
  EXPECT_EQ(xdat, "0.2\n39.8\n200\n0.633\n2.2\n0\n0.01\n5\n20\n0.001\n0.001\n0.5\n0.5\n");
  const RunDescription back = readRunDescription(xdat);
  EXPECT_EQ(back.npts, 200);
  EXPECT_EQ(back.start, d.start);
  EXPECT_EQ(back.step, d.step);

  const float samples[] = {7.223218E-30f, 0.5f, -0.0025f};
  EXPECT_EQ(measuredSamplesText(samples), "7.223218e-30\n0.5\n-0.0025\n");

  RunAnswers a;
  a.dataKind = 1;
  a.s = 0.1606f;
  a.increment = 0.04f;
  a.nn1 = 441;
  a.nn2 = 549;
  a.goOn = {1, 1, 0};
  EXPECT_EQ(runAnswersText(a), "1\n0.1606\n0.04\n441\n549\n1\n1\n0\n");
}

}  // namespace
}  // namespace wgindex::runfiles
