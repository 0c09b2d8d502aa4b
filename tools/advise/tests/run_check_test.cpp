// wgindex-advise --check against the program itself: a table of run
// directories, each the shipped hump (tests/data/hump: 80 intensity samples
// 0.5 um apart, the brightest on line 40, the increment 0.25, the range 40 to
// 120, then 0 at the fit's first go-on question) with one fault. For each, the
// check runs first (the program creates a missing xdat or dfield.dat), then the
// program, as an operator runs it: `wgindex < answers.txt` in the directory.
// One line of the check's report must name what the program then reports: the
// error's number (or the status 1 of a refusal), and the file and line, or
// the answer, that the program names.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"

namespace wgindex::advise {
namespace {

namespace fs = std::filesystem;
using wgindex::testing::makeScratchDirectory;
using wgindex::testing::ProgramResult;
using wgindex::testing::readFile;
using wgindex::testing::recordLines;
using wgindex::testing::runCommand;
using wgindex::testing::writeFile;

const fs::path HUMP = fs::path(WGINDEX_SOURCE_DIR) / "tests" / "data" / "hump";

// The status of a shell that cannot open answers.txt for the program's input:
// not 0, and its own (dash 2, bash 1).
constexpr int NOT_STARTED = -1;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

void setLine(const fs::path& file, std::size_t line, const std::string& text) {
  std::vector<std::string> lines = linesOf(readFile(file));
  lines.at(line - 1) = text;
  writeFile(file, joined(lines));
}

void keepLines(const fs::path& file, std::size_t count) {
  std::vector<std::string> lines = linesOf(readFile(file));
  lines.resize(count);
  writeFile(file, joined(lines));
}

void scaleSamples(const fs::path& file, double factor) {
  std::vector<std::string> lines = linesOf(readFile(file));
  for (std::string& line : lines) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::stod(line) * factor);
    line = text;
  }
  writeFile(file, joined(lines));
}

void replaceByDirectory(const fs::path& file) {
  fs::remove(file);
  fs::create_directory(file);
}

// The samples the program echoed to dfiel.dat, one line each.
std::size_t echoed(const fs::path& dir) { return recordLines(readFile(dir / "dfiel.dat")).size(); }

// What the program's report names: the error's number ("F6101", "M6104"), or
// "status 1" for a value it refuses in a line of its own ("wgindex: the
// range ..."); and the place of a value it names, as the check names it
// ("xdat line 1"; "answer 6" is answers.txt line 6, the fixtures holding an
// answer a line).
struct Named {
  std::string error;
  std::string place;
};

Named namedBy(const ProgramResult& run) {
  Named named;
  std::smatch m;
  if (std::regex_search(run.err, m, std::regex("run-time error ([FM][0-9]{4})"))) {
    named.error = m[1];
  } else if (run.status == 1) {
    named.error = "status 1";
  }
  if (std::regex_search(run.err, m, std::regex("(xdat|dfield\\.dat) line [0-9]+"))) {
    named.place = m[0];
  } else if (std::regex_search(run.err, m, std::regex("- answer ([0-9]+): \""))) {
    named.place = "answers.txt line " + m[1].str();
  }
  return named;
}

// A fault made in the hump's directory; how the program ends on it; and the
// line of the check's report that says so.
struct Fault {
  const char* name;
  std::function<void(const fs::path& dir)> make;
  int status;                        // the program's exit status
  std::vector<std::string> reported;  // parts of what the program writes (errors, then console)
  std::vector<std::string> finding;   // parts of one line of the check's report
  // A part of that line read off the program's own files, when they show it.
  std::function<std::string(const fs::path& dir, const ProgramResult& run)> shown = nullptr;
  bool namesTheError = true;  // that line names the program's error or refusal
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

const Fault FAULTS[] = {
    // Files that are not there, or are no file.
    {"XdatMissing", [](auto& d) { fs::remove(d / "xdat"); }, 1,
     {"run-time error F6501: READ(xdat)", "- xdat is empty"}, {"xdat: not there", "the run creates it empty"}},
    {"DfieldMissing", [](auto& d) { fs::remove(d / "dfield.dat"); }, 1,
     {"run-time error F6501: READ(dfield.dat)", "- dfield.dat is empty"},
     {"dfield.dat: not there", "ends at its first sample"}},
    {"AnswersMissing", [](auto& d) { fs::remove(d / "answers.txt"); }, NOT_STARTED, {"answers.txt"},
     {"answers.txt: not there", "a run from it cannot start"}},
    {"XdatADirectory", [](auto& d) { replaceByDirectory(d / "xdat"); }, 1,
     {"run-time error F6414: OPEN(xdat)", "- xdat is a directory, not a file"},
     {"cannot read xdat: Is a directory", "refuses it where it opens it"}},
    {"DfieldADirectory", [](auto& d) { replaceByDirectory(d / "dfield.dat"); }, 1,
     {"run-time error F6414: OPEN(dfield.dat)", "- dfield.dat is a directory, not a file"},
     {"cannot read dfield.dat: Is a directory", "refuses it where it opens it"}},
    {"AnswersADirectory", [](auto& d) { replaceByDirectory(d / "answers.txt"); }, 1,
     {"run-time error F6500: READ(CON)", "- answer 1: the operating system failed the read"},
     {"cannot read answers.txt: Is a directory", "its standard input"}},
    // The check refuses every file that is not a regular one, as all the
    // tools do (a device may never end); a run reads /dev/null as empty.
    {"DfieldADevice",
     [](auto& d) {
       fs::remove(d / "dfield.dat");
       fs::create_symlink("/dev/null", d / "dfield.dat");
     },
     1, {"run-time error F6501: READ(dfield.dat)", "- dfield.dat is empty"},
     {"cannot read dfield.dat: not a regular file (a character device)", "the run cannot take it either"}, nullptr,
     false},

    // xdat.
    {"XdatValueNotANumber", [](auto& d) { setLine(d / "xdat", 1, "abc"); }, 1,
     {"run-time error F6103: READ(xdat)", "- xdat line 1: \"abc\" is not a number"},
     {"xdat line 1: the sample spacing (line 1) cannot be read (F6103", "the run ends at this read"}},
    {"CountOutsideTheRun", [](auto& d) { setLine(d / "xdat", 3, "0"); }, 1,
     {"wgindex: the point count 0 of xdat line 3 is outside 1 to 2000"},
     {"xdat line 3: 0 samples, outside 1 to 2000", "refuses the count"}},
    {"NegativeSpacing", [](auto& d) { setLine(d / "xdat", 1, "-0.5"); }, 1,
     {"wgindex: the sample positions decrease from sample 1 to sample 2"},
     {"xdat line 1: the sample spacing -0.5 is negative", "the positions decrease"}},
    {"ZeroSpacing", [](auto& d) { setLine(d / "xdat", 1, "0"); }, 131, {"run-time error M6103: MATH"},
     {"xdat line 1: the sample spacing 0 gives samples 1 and 2 the same position"}},
    // Sample 35 lies at 3.5e38, beyond 3.40282e38; the program echoes the
    // 34 before it.
    {"SpacingBeyondTheLargestReal", [](auto& d) { setLine(d / "xdat", 1, "1e37"); }, 132,
     {"run-time error M6104: MATH"}, {"xdat line 1: the sample spacing 1e+37 puts sample 35 beyond the largest real"},
     [](auto& d, auto&) { return "puts sample " + std::to_string(echoed(d) + 1); }},

    // dfield.dat.
    {"SampleNotANumber", [](auto& d) { setLine(d / "dfield.dat", 5, "xyz"); }, 1,
     {"run-time error F6103: READ(dfield.dat)", "- dfield.dat line 5: \"xyz\" is not a number"},
     {"dfield.dat line 5: sample 5 of the 80 that xdat line 3 asks for cannot be read (F6103"}},
    {"TooFewSamples", [](auto& d) { keepLines(d / "dfield.dat", 40); }, 1,
     {"run-time error F6501: READ(dfield.dat)", "- dfield.dat ends after line 40, before every value was read"},
     {"dfield.dat ends before sample 41 of the 80 that xdat line 3 asks for"},
     [](auto& d, auto&) { return "before sample " + std::to_string(echoed(d) + 1); }},
    // The program echoes the sample before it takes its square root.
    {"NegativeIntensity", [](auto& d) { setLine(d / "dfield.dat", 5, "-1e-3"); }, 1,
     {"run-time error M6201: MATH", "sqrt: DOMAIN error"},
     {"dfield.dat line 5: sample 5, -0.001, is a negative intensity"},
     [](auto& d, auto&) { return "sample " + std::to_string(echoed(d)) + ","; }},
    // xdat line 3 written right-aligned, "  700" for 700 samples: the count
    // reads from columns 1 to 4, "  70". A warning: the run goes on with 70.
    {"CountReadFromItsFirstFourColumns",
     [](auto& d) {
       setLine(d / "xdat", 3, "  700");
       std::vector<std::string> samples = linesOf(readFile(d / "dfield.dat"));
       samples.resize(700, "0");
       writeFile(d / "dfield.dat", joined(samples));
     },
     0, {}, {"dfield.dat: it holds 700 samples, and xdat line 3 reads a count of 70 (from columns 1 to 4)",
             "the run takes the first 70 and leaves the other 630 unread"},
     [](auto& d, auto&) { return "reads a count of " + std::to_string(echoed(d)) + " "; }},

    // Values outside the range in which the run's arithmetic stays finite.
    {"WavelengthZero", [](auto& d) { setLine(d / "xdat", 4, "0"); }, 131, {"run-time error M6103: MATH"},
     {"xdat line 4: the wavelength is 0"}},
    {"SubstrateIndexZero", [](auto& d) { setLine(d / "xdat", 5, "0"); }, 131, {"run-time error M6103: MATH"},
     {"xdat line 5: the substrate index is 0"}},
    {"WaveNumberAboveTheLargestReal", [](auto& d) { setLine(d / "xdat", 4, "1e-39"); }, 132,
     {"run-time error M6104: MATH"},
     {"xdat line 4: the wavelength ", "makes the wave number 6.28 / lambda = ", "above 3.40282e+38"}},
    {"DivisorAboveTheLargestReal", [](auto& d) { setLine(d / "xdat", 4, "1e-20"); }, 132,
     {"run-time error M6104: MATH"},
     {"xdat lines 4 and 5: the wavelength 1e-20 um and the substrate index 2.2 make the reconstruction's divisor",
      "above 3.40282e+38"}},
    {"DivisorBelowTheLeastNormal", [](auto& d) { setLine(d / "xdat", 4, "1e21"); }, 132,
     {"run-time error M6104: MATH"},
     {"xdat lines 4 and 5: the wavelength 1e+21 um and the substrate index 2.2 make the reconstruction's divisor",
      "below 1.17549e-38"}},
    // The fit goes on, with a misfit that tells nothing: too large for its
    // field beside the start model.
    {"IndexDifferencesTooSmallToSquare", [](auto& d) { setLine(d / "xdat", 4, "1e-8"); }, 0,
     {"the value of the hi2 function is**********"},
     {"xdat lines 1, 3, 4 and 5: 80 samples 0.5 um apart, at the wavelength 1e-08 um", "lose their digits",
      "too large to show"}},
    {"IndexDifferencesTooLargeToSum", [](auto& d) { setLine(d / "xdat", 4, "1e12"); }, 132,
     {"run-time error M6104: MATH"},
     {"xdat lines 1, 3, 4 and 5: 80 samples 0.5 um apart, at the wavelength 1e+12 um", "overflows (M6104)"}},
    {"StartWidthZero", [](auto& d) { setLine(d / "xdat", 8, "0"); }, 131, {"run-time error M6103: MATH"},
     {"xdat line 8: the start value of the distribution length is 0"}},
    {"StartWidthCoefficientAboveTheLargestReal", [](auto& d) { setLine(d / "xdat", 8, "1e-20"); }, 132,
     {"run-time error M6104: MATH"},
     {"xdat line 8: the start value 1e-20 um of the distribution length makes 1 / w^2 = 1e+40, above 3.40282e+38"}},
    // The run ends, with a distribution length too wide for its field.
    {"StartWidthCoefficientBelowTheLeastNormal", [](auto& d) { setLine(d / "xdat", 8, "1e20"); }, 0,
     {".0050000   **********"},
     {"xdat line 8: the start value 1e+20 um of the distribution length makes 1 / w^2 = 1e-40, below 1.17549e-38",
      "loses its digits"}},
    {"StartWidthStepAboveTheLargestReal",
     [](auto& d) {
       setLine(d / "xdat", 8, "1e-12");
       setLine(d / "xdat", 12, "1e4");
     },
     132, {"run-time error M6104: MATH"},
     {"xdat lines 8 and 12: the start value 1e-12 um of the distribution length and its step 10000 make step / w^3 "
      "= 1e+40, above 3.40282e+38"}},
    // An amplitude of 1e-6 at the peak, below 1e-5, where the run divides by
    // the field: the run ends, with nothing reconstructed.
    {"SamplesTooFaint", [](auto& d) { scaleSamples(d / "dfield.dat", 1e-12); }, 0, {},
     {"dfield.dat line 40: the brightest sample, 9.98987e-13", "fainter than the run can reconstruct"}},
    {"SamplesTooBright", [](auto& d) { setLine(d / "dfield.dat", 40, "1e38"); }, 132,
     {"run-time error M6104: MATH"},
     {"dfield.dat line 40: the brightest sample, 1e+38 (an amplitude of 1e+19), with 80 samples makes npts A^2 = "
      "8e+39, above 3.40282e+38"}},

    // The program's smoothing, at a spacing out of all proportion.
    {"SmoothingOverflows", [](auto& d) { setLine(d / "xdat", 1, "1e-7"); }, 132, {"run-time error M6104: MATH"},
     {"answers.txt lines 2 and 3: the smoothing of dfield.dat's samples at xdat's spacing with s = 0.002 and the "
      "increment 0.25 ends in an overflow, where a run ends with M6104"}},

    // answers.txt.
    {"AnswerNotANumber", [](auto& d) { setLine(d / "answers.txt", 2, "abc"); }, 1,
     {"run-time error F6103: READ(CON)", "- answer 2: \"abc\" is not a number"},
     {"answers.txt line 2: s (answer 2) cannot be read (F6103"}},
    {"AnswersEndBeforeTheIncrement", [](auto& d) { keepLines(d / "answers.txt", 2); }, 1,
     {"run-time error F6501: READ(CON)", "- standard input ends after answer 2, before every value was read"},
     {"answers.txt ends before the increment (answer 3)"}},
    {"IncrementZero", [](auto& d) { setLine(d / "answers.txt", 3, "0"); }, 131, {"run-time error M6103: MATH"},
     {"answers.txt line 3: the increment 0 is not positive"}},
    {"IncrementNeedsTooManyPoints", [](auto& d) { setLine(d / "answers.txt", 3, "1e-4"); }, 1,
     {"more than the 2000 a run holds"}, {"answers.txt line 3: the increment 0.0001 needs ", " grid points"},
     [](auto&, auto& run) {
       std::smatch m;
       std::regex_search(run.err, m, std::regex("needs [0-9]+ grid points"));
       return m.str();
     }},
    {"IncrementsBeyondTheCount", [](auto& d) { setLine(d / "answers.txt", 3, "1e-9"); }, 1,
     {"wgindex: the increment gives a count of increments beyond the 32-bit range"},
     {"answers.txt line 3: the increment 1e-09 gives more increments than a 32-bit count holds"}},
    {"IncrementWiderThanTheSamples", [](auto& d) { setLine(d / "answers.txt", 3, "100"); }, 131,
     {"run-time error M6103: MATH"},
     {"answers.txt line 3: the increment 100 is wider than the samples' stretch: no grid point"}},
    {"RangeOutsideTheRun", [](auto& d) { setLine(d / "answers.txt", 4, "0"); }, 1,
     {"wgindex: the range nn1 = 0, nn2 = 120 reaches outside the points 1 to 2000"},
     {"answers.txt lines 4 and 5: the range nn1 = 0, nn2 = 120 reaches outside the points 1 to 2000"}},
    {"RangeReversed", [](auto& d) { setLine(d / "answers.txt", 4, "120"); }, 131, {"run-time error M6103: MATH"},
     {"answers.txt lines 4 and 5: the range nn1 = 120, nn2 = 120: nn1 is not below nn2"}},
    {"RangeOfThreePoints", [](auto& d) { setLine(d / "answers.txt", 4, "118"); }, 131,
     {"run-time error M6103: MATH"},
     {"answers.txt lines 4 and 5: the range nn1 = 118, nn2 = 120 has fewer than four points"}},
    // From the first sample, at 0.5 um, to the last, at 40, lie 158 whole
    // increments of 0.25, and the grid has one point fewer, the last at 39.75
    // (smoothing/grid_resampling.hpp). The program's indy.dat shows position 0
    // for the points after it.
    {"RangeBeyondTheGrid", [](auto& d) { setLine(d / "answers.txt", 5, "170"); }, 0, {},
     {"answers.txt lines 4 and 5: the range nn1 = 40, nn2 = 170 reaches beyond the grid's last point 157 (the "
      "increment 0.25)",
      "hold no smoothed value"},
     [](auto& d, auto&) {
       const std::vector<std::string> points = recordLines(readFile(d / "indy.dat"));
       std::size_t k = 0;
       while (k < points.size() && std::stod(points[k]) != 0.0) ++k;
       return "grid points " + std::to_string(40 + k) + " to 170 ";
     }},
    {"GoOnAnswerNotAWholeNumber", [](auto& d) { setLine(d / "answers.txt", 6, "Y"); }, 1,
     {"run-time error F6101: READ(CON)", "- answer 6: \"Y\" is not a whole number"},
     {"answers.txt line 6: the answer to go-on question 1 (answer 6) cannot be read (F6101",
      "\"Y\" is no answer to the question"}},
    {"AnswersEndBeforeTheGoOnQuestion", [](auto& d) { keepLines(d / "answers.txt", 5); }, 1,
     {"run-time error F6501: READ(CON)", "- standard input ends after answer 5, before every value was read"},
     {"answers.txt: it ends after nn2 (line 5) with no answer to the fit's go-on question"}},
    {"AnswersEndAfterGoingOn",
     [](auto& d) {
       keepLines(d / "answers.txt", 6);
       setLine(d / "answers.txt", 6, "1");
     },
     1, {"run-time error F6501: READ(CON)", "- standard input ends after answer 6, before every value was read"},
     {"answers.txt: it ends after 1 go-on answers, none of them 0"}},
};

// A copy of the hump's run directory.
fs::path humpDirectory() {
  const fs::path dir = makeScratchDirectory();
  for (const char* name : {"xdat", "dfield.dat", "answers.txt"}) fs::copy_file(HUMP / name, dir / name);
  return dir;
}

ProgramResult check(const fs::path& dir) { return runCommand(dir, "", {WGINDEX_ADVISE_PROGRAM, "--check"}); }

ProgramResult runFromAnswers(const fs::path& dir) {
  return runCommand(dir, "", {"/bin/sh", "-c", "exec \"$0\" < answers.txt", WGINDEX_PROGRAM});
}

class AFaultyRunDirectory : public ::testing::TestWithParam<Fault> {};

TEST_P(AFaultyRunDirectory, IsCheckedToEndTheRunAsTheProgramThenEndsIt) {
  const Fault& fault = GetParam();
  const fs::path dir = humpDirectory();
  fault.make(dir);
  const ProgramResult checked = check(dir);
  const ProgramResult ran = runFromAnswers(dir);

  if (fault.status == NOT_STARTED) {
    EXPECT_NE(ran.status, 0);
  } else {
    EXPECT_EQ(ran.status, fault.status) << ran.err;
  }
  for (const std::string& part : fault.reported) EXPECT_NE((ran.err + ran.out).find(part), std::string::npos) << part;

  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.err, "");
  std::vector<std::string> wanted = fault.finding;
  const Named named = namedBy(ran);
  if (fault.namesTheError && !named.error.empty()) wanted.push_back(named.error);
  if (!named.place.empty()) wanted.push_back(named.place);
  if (fault.shown) wanted.push_back(fault.shown(dir, ran));
  bool found = false;
  for (const std::string& line : linesOf(checked.out)) {
    bool all = true;
    for (const std::string& part : wanted) all = all && line.find(part) != std::string::npos;
    found = found || all;
  }
  std::string parts;
  for (const std::string& part : wanted) parts += "\n  " + part;
  EXPECT_TRUE(found) << "no line of the check's report holds" << parts << "\nThe report:\n" << checked.out;
}

INSTANTIATE_TEST_SUITE_P(Table, AFaultyRunDirectory, ::testing::ValuesIn(FAULTS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ACheckedRunDirectory, WithNothingFoundRunsToItsEnd) {
  const fs::path dir = humpDirectory();
  const ProgramResult checked = check(dir);
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.out,
            "Nothing found in xdat, dfield.dat and answers.txt that would end a run from answers.txt.\n");
  const ProgramResult ran = runFromAnswers(dir);
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.err, "");
  EXPECT_EQ(echoed(dir), 80u);
}

}  // namespace
}  // namespace wgindex::advise
