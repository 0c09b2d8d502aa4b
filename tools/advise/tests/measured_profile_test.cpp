/*
 * Feeds small xdat and dfield.dat texts through readMeasuredProfile and compares the samples it
 * returns, or the InputError text it throws, with exact expectations. A case varies the first
 * three lines of xdat, the text of dfield.dat and the flag that tells intensities from field
 * amplitudes. Each case works in a scratch directory of its own, so cases share only the constant
 * tail of xdat.
 */
#include "tools/advise/measured_profile.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.hpp"

namespace wgindex::advise {
namespace {

using wgindex::testing::makeScratchDirectory;
using wgindex::testing::writeFile;

constexpr const char* REST_OF_XDAT = "0.633\n2.2\n0\n0.001\n3\n30\n0.0001\n0.0001\n0.3\n0.3\n";

std::filesystem::path runDirectory(const std::string& xdatHead, const std::string& dfield) {
  const auto dir = makeScratchDirectory();
  writeFile(dir / "xdat", xdatHead + REST_OF_XDAT);
  writeFile(dir / "dfield.dat", dfield);
  return dir;
}

TEST(MeasuredProfile, IsTakenInAsTheProgramTakesItIn) {
  // Text after a value is never read, CR LF ends lines, the count comes from
  // columns 1 to 4 only ("   45" is 4), and lines after the count are not read.
  const auto dir = runDirectory("0.5 um\r\n100 um\r\n   45\r\n", "4.0\r\n1.0 0.5\r\n0.25\r\n0\r\nnot read\r\n");
  // Spacing 0.5 and count 4 place the samples at 0.5 to 2.0. The flag true makes each amplitude
  // the square root of its sample, 0.25 giving 0.5; these values are exact in binary, so they can
  // be compared for equality.
  const MeasuredProfile p = readMeasuredProfile(dir, true);
  EXPECT_EQ(p.npts, 4);
  EXPECT_EQ(p.x, (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f}));
  EXPECT_EQ(p.raw, (std::vector<float>{4.0f, 1.0f, 0.25f, 0.0f}));
  EXPECT_EQ(p.amplitude, (std::vector<float>{2.0f, 1.0f, 0.5f, 0.0f}));

  const MeasuredProfile field = readMeasuredProfile(dir, false);
  EXPECT_EQ(field.amplitude, field.raw);
}

TEST(MeasuredProfile, PlacesEverySampleByOneProductNotARunningSum) {
  // 0.1 is not a float: a running sum drifts off i * 0.1 within a few samples.
  std::string dfield;
  for (int i = 0; i < 2000; ++i) dfield += "1\n";
  const MeasuredProfile p = readMeasuredProfile(runDirectory("0.1\n0\n2000\n", dfield), false);
  // The product is rounded to a float once: 2000 times 0.1f is about 200.000003, which rounds to
  // 200.
  EXPECT_EQ(p.x.back(), static_cast<float>(2000.0L * 0.1f));
}

struct BadInput {
  // Becomes part of the test's name, so it must be unique and hold only letters and digits.
  const char* name;
  std::string xdatHead;
  std::string dfield;
  bool intensities;
  std::string message;
};

class RefusedInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(RefusedInput, IsNamedWithItsFileAndLine) {
  const BadInput& c = GetParam();
  // Caught by hand because the whole message is compared, not just the exception's type.
  try {
    readMeasuredProfile(runDirectory(c.xdatHead, c.dfield), c.intensities);
    FAIL() << "accepted";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

// The counts 3 and 2001 lie just outside the accepted range. BeyondCapacity supplies a single
// sample yet expects the complaint about the count, so the count must be judged before the samples
// run out. In SamplesRunOut the empty line counts for nothing, which leaves three values and
// sample 4 missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedInput,
    ::testing::Values(
        BadInput{"SpacingNotANumber", "half\n0\n4\n", "1\n1\n1\n1\n", true,
                 "xdat line 1: the sample spacing (line 1) cannot be read (F6103: invalid real)"},
        BadInput{"CountNotANumber", "0.5\n0\nfour\n", "1\n1\n1\n1\n", true,
                 "xdat line 3: the number of samples (line 3, columns 1 to 4) cannot be read (F6101: invalid "
                 "integer)"},
        BadInput{"TooFewSamples", "0.5\n0\n3\n", "1\n1\n1\n", true,
                 "xdat line 3: 3 samples; the advice needs 4 to 2000"},
        BadInput{"BeyondCapacity", "0.5\n0\n2001\n", "1\n", true,
                 "xdat line 3: 2001 samples; the advice needs 4 to 2000"},
        BadInput{"SpacingNotPositive", "-0.5\n0\n4\n", "1\n1\n1\n1\n", true,
                 "xdat line 1: the sample spacing must be positive, not -0.5"},
        BadInput{"SamplesRunOut", "0.5\n0\n5\n", "1\n1\n\n1\n", true,
                 "dfield.dat ends before sample 4 of the 5 that xdat line 3 asks for"},
        BadInput{"SampleNotANumber", "0.5\n0\n4\n", "1\n1\n1.2.3\n1\n", true,
                 "dfield.dat line 3: sample 3 of the 4 that xdat line 3 asks for cannot be read (F6103: invalid "
                 "real)"},
        // The empty line is skipped while a value is awaited: sample 2 is on line 3.
        BadInput{"NegativeIntensity", "0.5\n0\n4\n", "1\n\n-0.003\n1\n1\n", true,
                 "dfield.dat line 3: the intensity -0.003 is negative; the program would stop at its square "
                 "root (give --field if the samples are field amplitudes)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeasuredProfile, TakesNegativeFieldAmplitudes) {
  const MeasuredProfile p = readMeasuredProfile(runDirectory("0.5\n0\n4\n", "1\n-0.5\n1\n1\n"), false);
  EXPECT_EQ(p.amplitude[1], -0.5f);
}

// Neither file is written, so the message also shows that xdat is looked for first.
TEST(MeasuredProfile, NamesAMissingFile) {
  const auto dir = makeScratchDirectory();
  try {
    readMeasuredProfile(dir, true);
    FAIL() << "accepted";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot read xdat: No such file or directory");
  }
}

}  // namespace
}  // namespace wgindex::advise
