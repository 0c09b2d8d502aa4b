// Whole runs under faults from outside: a full disk, refused access, too few
// file descriptors, standard input ending at each question, absurd files and
// values. Each ends with its report and exit status, and every record written
// before the end stays in its file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"

namespace wgindex::testing {
namespace {

namespace fs = std::filesystem;

const fs::path HUMP = fs::path(WGINDEX_SOURCE_DIR) / "tests" / "data" / "hump";
// Must agree with the point count in HUMP's xdat, which stands there as a line "80". The baseline
// test expects one line for each sample in both dfiel.dat and splin.dat, so a changed fixture
// needs this number changed with it.
constexpr int HUMP_SAMPLES = 80;
constexpr int HUMP_RANGE_POINTS = 81;  // nn1 = 40 to nn2 = 120

// Counts line ends, not lines: a last line without its LF is not counted. A file cut off in the
// middle of a record therefore yields the number of complete records.
int lineCount(const fs::path& file) {
  const std::string text = readFile(file);
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The length test comes first because size() is unsigned: for a text shorter than the tail the
// subtraction would wrap, and compare would throw for a start beyond the end.
bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The lines of a text with their line ends replaced.
std::string withLineEnds(const std::string& text, const std::string& lineEnd) {
  // Expects text whose lines end in a bare LF. A CR already there is copied as it is, so a second
  // pass with CR LF would give CR CR LF.
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += lineEnd;
    } else {
      out += c;
    }
  }
  return out;
}

// Gives each test a scratch directory of its own with the two input files and the matching answers
// in it. The output files are not copied, so a test may put a link in their place before the run.
// Tests alter the files or the member answers first and then call run(), which hands over whatever
// answers holds at that moment.
class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeScratchDirectory();
    // Opened to all users because one test runs the program as another user, who must be able to
    // reach the directory; that test then withdraws the right to write.
    fs::permissions(dir, fs::perms::all);
    for (const char* name : {"xdat", "dfield.dat"}) fs::copy_file(HUMP / name, dir / name);
    answers = readFile(HUMP / "answers.txt");
  }
  void TearDown() override {
    // A test may have narrowed the permissions, and removing the entries needs write access to the
    // directory, so they are widened again first.
    fs::permissions(dir, fs::perms::all);
    fs::remove_all(dir);
  }
  ProgramResult run() { return runProgram(dir, answers); }
  fs::path dir;
  std::string answers;
};

// The undisturbed run, as a baseline: if this fails, the faults in the other tests are not what
// broke them. It also establishes the closing message and the full line counts that the others
// compare with.
TEST_F(Faults, TheFixtureRunsToItsEnd) {
  const ProgramResult r = run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(endsWith(r.out, "Stop - Program terminated.\r\n\r\n"));
  EXPECT_EQ(lineCount(dir / "dfiel.dat"), HUMP_SAMPLES);
  EXPECT_EQ(lineCount(dir / "splin.dat"), HUMP_SAMPLES);
  EXPECT_EQ(lineCount(dir / "indy.dat"), HUMP_RANGE_POINTS);
}

// On a disk of its own the run's files take whole 4 KiB pages: xdat and
// dfield.dat one each, dfiel.dat one (80 records, 2720 bytes), splin.dat two
// (4960 bytes), indy.dat one.
TEST_F(Faults, AFullDiskEndsTheRunAtTheBlockThatCannotBeWritten) {
  if (!canRunOnSmallDisk()) GTEST_SKIP() << "needs unshare and user namespaces for a disk of the run's own";
  struct Case {
    std::string file;
    int diskKiB;
    int dfielLines, splinLines;
  };
  const Case cases[] = {
      {"dfiel.dat", 8, 0, 0},
      {"splin.dat", 12, HUMP_SAMPLES, 0},
      {"indy.dat", 20, HUMP_SAMPLES, HUMP_SAMPLES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    for (const char* name : {"dfiel.dat", "splin.dat", "indy.dat"}) fs::remove(dir / name);
    const ProgramResult r = runCommand(dir, answers, onSmallDisk(c.diskKiB));
    EXPECT_EQ(r.err, errorReport("F6422", "WRITE(" + c.file + ")", "disk full"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lineCount(dir / "dfiel.dat"), c.dfielLines);
    EXPECT_EQ(lineCount(dir / "splin.dat"), c.splinLines);
    EXPECT_EQ(lineCount(dir / "indy.dat"), 0);
    EXPECT_FALSE(endsWith(r.out, "Stop - Program terminated.\r\n\r\n"));
  }
}

TEST_F(Faults, AFullDiskAtTheClosingIsReportedAfterTheClosingMessageAndFailsTheRun) {
  if (!canRunOnSmallDisk()) GTEST_SKIP() << "needs unshare and user namespaces for a disk of the run's own";
  // A range of ten points leaves indy.dat within its first block, written only
  // when the run closes its files, when the disk has no page left for it.
  answers = "1\n0.002\n0.25\n75\n84\n0\n";
  const ProgramResult r = runCommand(dir, answers, onSmallDisk(20));
  EXPECT_EQ(r.err, errorReport("F6422", "CLOSE(indy.dat)", "disk full"));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(endsWith(r.out, "Stop - Program terminated.\r\n\r\n"));
  EXPECT_EQ(lineCount(dir / "splin.dat"), HUMP_SAMPLES);
  EXPECT_EQ(lineCount(dir / "indy.dat"), 0);
}

TEST_F(Faults, AMissingOutputFileThatCannotBeCreatedEndsTheRunOnItsOpening) {
  // Root is not held back by permission bits, so the refusal can be provoked only by running as a
  // user without that privilege.
  if (!canRunAsAnotherUser()) GTEST_SKIP() << "needs root, setpriv and a build the user nobody may execute";
  // Others keep the right to read and search, so that xdat can still be opened, but lose the right
  // to write, which creating dfiel.dat needs. TearDown restores the permissions.
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  const ProgramResult r = runCommand(dir, answers, asNobody());
  EXPECT_EQ(r.out, "the input data are intensities(1)/field(0)\r\n");
  EXPECT_EQ(r.err, errorReport("F6414", "OPEN(dfiel.dat)", "access denied"));
  EXPECT_EQ(r.status, 1);
}

TEST_F(Faults, TooFewFileDescriptorsEndTheRunOnTheFirstOpeningBeyondThem) {
  // Standard channels 0 to 2, then xdat, dfiel.dat and dfield.dat: splin.dat is
  // the seventh.
  const ProgramResult r =
      runCommand(dir, answers, {"/usr/bin/prlimit", "--nofile=6:6", WGINDEX_PROGRAM});
  // That splin.dat is the file refused also shows that the three files opened before it still hold
  // their descriptors at this point. Closing one of them earlier, or opening in another order,
  // changes the expected report.
  EXPECT_EQ(r.err, errorReport("F6417", "OPEN(splin.dat)", "too many open files"));
  EXPECT_EQ(r.status, 1);
}

TEST_F(Faults, AWorkingDirectoryThatNoLongerExistsHasNoPathForTheFiles) {
  const fs::path gone = dir / "gone";
  fs::create_directory(gone);
  // The shell removes the directory it stands in and then becomes the program, which so starts in
  // a directory without a name. The exec keeps the same process, so the status is the program's
  // own. The output is empty because xdat is opened before the first question is asked.
  const ProgramResult r = runCommand(
      gone, "1\n", {"/bin/sh", "-c", std::string("rmdir \"$PWD\" && exec ") + WGINDEX_PROGRAM});
  EXPECT_EQ(r.err, errorReport("F6416", "OPEN(xdat)", "no such path"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
}

// Cuts the answers short after 0 to 5 of them and checks the last question asked, the answer count
// in the report and what the files hold. Rows 3 and 4 end on the same question because it takes
// two values, nn1 and nn2. The rows also pin the order of the work: dfiel.dat is complete once the
// first answer is in, splin.dat only after both limits, and indy.dat is still empty at the last
// question.
TEST_F(Faults, StandardInputEndingAtEachQuestionEndsTheRunThere) {
  struct Case {
    int answersGiven;
    std::string lastRecord;
    int dfielLines, splinLines;
  };
  const Case cases[] = {
      {0, "the input data are intensities(1)/field(0)", 0, 0},
      {1, "the parameter s value", HUMP_SAMPLES, 0},
      {2, "the increment of the x coordinate [um]", HUMP_SAMPLES, 0},
      {3, "give the limit of the range to be fitted,nn1<nn2", HUMP_SAMPLES, 0},
      {4, "give the limit of the range to be fitted,nn1<nn2", HUMP_SAMPLES, 0},
      {5, "are you willing to go on ? Y/1/,N/0/", HUMP_SAMPLES, HUMP_SAMPLES},
  };
  const std::vector<std::string> all = {"1", "0.002", "0.25", "40", "120"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastRecord);
    for (const char* name : {"dfiel.dat", "splin.dat", "indy.dat"}) fs::remove(dir / name);
    std::string given;
    for (int i = 0; i < c.answersGiven; ++i) given += all[static_cast<std::size_t>(i)] + "\n";
    const ProgramResult r = runProgram(dir, given);
    // On failure the last 80 characters of the output are shown; the min keeps the start from
    // wrapping below zero when the output is shorter.
    EXPECT_TRUE(endsWith(r.out, c.lastRecord + "\r\n")) << r.out.substr(r.out.size() - std::min<std::size_t>(r.out.size(), 80));
    EXPECT_EQ(r.err, endOfInputReport("CON", c.answersGiven));
    EXPECT_EQ(r.status, 1);
    // The row without answers is not checked for line counts, so its two zeros are placeholders
    // and claim nothing about the files.
    if (c.answersGiven > 0) {
      EXPECT_EQ(lineCount(dir / "dfiel.dat"), c.dfielLines);
      EXPECT_EQ(lineCount(dir / "splin.dat"), c.splinLines);
      EXPECT_EQ(lineCount(dir / "indy.dat"), 0);
    }
  }
}

TEST_F(Faults, OnlyTheCountedSamplesOfAHugeProfileFileAreRead) {
  std::string description = readFile(HUMP / "xdat");
  // The line ends on both sides make the search match a whole line, not an 80 inside another
  // number; the 4 is the length of "\n80\n".
  description.replace(description.find("\n80\n"), 4, "\n2000\n");
  writeFile(dir / "xdat", description);
  {
    // The enclosing block closes the stream, and so flushes it, before the program reads the file.
    // The samples run through 2.0 to 7.0 and 1.0 again and again: i = 1 gives 2.0, i = 7 gives
    // 1.0.
    std::ofstream samples(dir / "dfield.dat", std::ios::binary);
    for (int i = 1; i <= 2000; ++i) samples << (i % 7 + 1) << ".0\n";
    // Three million further lines, none of them a number: never read.
    for (int i = 0; i < 3000000; ++i) samples << "junk\n";
  }
  answers = "0\n0\n0.5\n10\n30\n0\n";
  const ProgramResult r = run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lineCount(dir / "dfiel.dat"), 2000);
  EXPECT_EQ(lineCount(dir / "splin.dat"), 2000);
}

TEST_F(Faults, LineEndsOfOtherSystemsReadAsTheyShould) {
  // The reference run. Its output files are read into expected straight away, since the later runs
  // write to the same names.
  const ProgramResult plain = run();
  const std::string outputs[] = {"dfiel.dat", "splin.dat", "indy.dat"};
  std::vector<std::string> expected;
  for (const auto& name : outputs) expected.push_back(readFile(dir / name));

  const std::string description = readFile(HUMP / "xdat");
  const std::string samples = readFile(HUMP / "dfield.dat");
  struct Case {
    const char* name;
    std::string xdat, dfield, answers;
  };
  // Drops one character, which relies on the fixture's samples ending in a single LF.
  std::string noFinalLineEnd = samples.substr(0, samples.size() - 1);
  const Case same[] = {
      {"CR LF everywhere", withLineEnds(description, "\r\n"), withLineEnds(samples, "\r\n"),
       withLineEnds(answers, "\r\n")},
      {"no line end after the last sample", description, noFinalLineEnd, answers},
      {"a Ctrl-Z after the last sample", description, samples + "\x1a\n", answers},
  };
  for (const Case& c : same) {
    SCOPED_TRACE(c.name);
    writeFile(dir / "xdat", c.xdat);
    writeFile(dir / "dfield.dat", c.dfield);
    const ProgramResult r = runProgram(dir, c.answers);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, plain.out);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(readFile(dir / outputs[i]), expected[i]) << outputs[i];
  }

  // Bare CRs end a line and drop everything up to an LF: the description is
  // one line long, and the report says why.
  writeFile(dir / "xdat", withLineEnds(description, "\r"));
  writeFile(dir / "dfield.dat", samples);
  ProgramResult r = run();
  EXPECT_EQ(r.err, errorReport("F6501", "READ(xdat)",
                               "xdat ends after line 1, before every value was read; its lines end in "
                               "a lone CR, and after a CR everything up to the next LF is dropped"));
  // A Ctrl-Z inside a value is a character of that value; the report shows it
  // as a control character.
  writeFile(dir / "xdat", description);
  writeFile(dir / "dfield.dat", "1.0\x1a\n" + samples);
  r = run();
  EXPECT_EQ(r.err,
            errorReport("F6103", "READ(dfield.dat)", "dfield.dat line 1: \"1.0\\x1A\" is not a number"));
}

TEST_F(Faults, EveryKindOfUnreadableValueEndsTheRunWithItsNumberAndSaysWhereAndWhat) {
  struct Case {
    std::string where;  // "answer" or the line of xdat replaced
    std::string text;
    std::string number;
    std::string unit;
    std::string problem;  // what the message says of the value
  };
  const Case cases[] = {
      {"answer", "99999999999", "F6100", "CON", "is outside the whole numbers -2147483648 to 2147483647"},
      {"answer", "Y", "F6101", "CON", "is not a whole number"},
      {"xdat", "..5", "F6102", "xdat", "has a second decimal point"},
      {"xdat", "1.5x", "F6103", "xdat", "is not a number"},
      {"xdat", "1e39", "F6104", "xdat", "is beyond the largest real number, 3.4028235E+38"},
      {"answer", "0*5", "F6502", "CON", "has a repeat count below 1"},
      {"answer", "2*3*4", "F6503", "CON", "has more than one repeat count"},
      {"answer", "'one'", "F6504", "CON", "is text in apostrophes or a value in parentheses, not a number"},
  };
  const std::string description = readFile(HUMP / "xdat");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.where == "xdat") {
      // The rest of the description is taken from its first LF on, so the line end survives and
      // the later lines keep their numbers.
      writeFile(dir / "xdat", c.text + description.substr(description.find('\n')));
      answers = "1\n";
    } else {
      // The directory is shared by all rows, so the sound description has to be put back after a
      // row that spoiled it.
      writeFile(dir / "xdat", description);
      answers = c.text + "\n";
    }
    const ProgramResult r = run();
    const std::string place = c.where == "xdat" ? "xdat line 1" : "answer 1";
    EXPECT_EQ(r.err,
              errorReport(c.number, "READ(" + c.unit + ")", place + ": \"" + c.text + "\" " + c.problem));
    EXPECT_EQ(r.status, 1);
  }
}

// The file's text with its line n (from 1) replaced.
std::string withLine(const std::string& text, int n, const std::string& line) {
  std::size_t start = 0;
  // Steps past n - 1 line ends: in "a\nb\nc\n" with n = 3, start goes 0, 2, 4. The text must have
  // at least n line ends; without the last one, the final substr throws.
  for (int i = 1; i < n; ++i) start = text.find('\n', start) + 1;
  return text.substr(0, start) + line + text.substr(text.find('\n', start));
}

TEST_F(Faults, TheReportOfAFailedReadSaysWhereItStoppedAndWhatItFoundThere) {
  const std::string description = readFile(HUMP / "xdat");
  const std::string samples = readFile(HUMP / "dfield.dat");
  const std::string bom = "\xEF\xBB\xBF";
  // Begins with the quotation mark that closes the quoted value, so a row adds only the opening
  // one and the value, as in "0.5.
  const std::string behindMark =
      "\" is preceded by a UTF-8 byte-order mark (bytes EF BB BF), which is not part of a number";
  struct Case {
    const char* name;
    std::string xdat, dfield, answers;
    std::string report;
  };
  // The lengths follow from the limits of the report. A hundred sevens and an x are 101
  // characters, of which the last 64 are kept: 63 sevens and the x. In "2*3*" with 40 fours the
  // reader stops at the second star, so 32 fours are shown and the other 8 become dots. Text after
  // a blank, such as "samples" or "wavelength", is not part of the value shown.
  const Case cases[] = {
      // Line 3 is read in columns 1 to 4; the report shows the whole value.
      {"a unit in the point count", withLine(description, 3, "200µm samples"), samples, answers,
       errorReport("F6101", "READ(xdat)", "xdat line 3: \"200µm\" is not a whole number")},
      {"a value before a comment", withLine(description, 4, "0.6328x wavelength"), samples, answers,
       errorReport("F6103", "READ(xdat)", "xdat line 4: \"0.6328x\" is not a number")},
      {"a letter in a sample", description, withLine(samples, 7, "6.43531e-O4"), answers,
       errorReport("F6103", "READ(dfield.dat)", "dfield.dat line 7: \"6.43531e-O4\" is not a number")},
      {"a byte-order mark before xdat", bom + description, samples, answers,
       errorReport("F6103", "READ(xdat)", "xdat line 1: \"0.5" + behindMark)},
      {"a byte-order mark before the answers", description, samples, bom + answers,
       errorReport("F6101", "READ(CON)", "answer 1: \"1" + behindMark)},
      // "Y" means 1 to the operator but not to the reader: the run still ends.
      {"Y at the go-on question", description, samples, "1\n0.002\n0.25\n40\n120\nY\n",
       errorReport("F6101", "READ(CON)", "answer 6: \"Y\" is not a whole number")},
      // The report keeps the last 64 characters of a value it stopped after,
      // and shows 32 beyond where it stopped inside one.
      {"a value too long before it", withLine(description, 1, std::string(100, '7') + "x"), samples,
       answers,
       errorReport("F6103", "READ(xdat)",
                   "xdat line 1: \"..." + std::string(63, '7') + "x\" is not a number")},
      {"a value too long after it", description, samples, "2*3*" + std::string(40, '4') + "\n",
       errorReport("F6503", "READ(CON)",
                   "answer 1: \"2*3*" + std::string(32, '4') + "...\" has more than one repeat count")},
      {"answers with line ends of a lone CR", description, samples, "1\r0.002\r0.25\r40\r120\r0\r",
       errorReport("F6501", "READ(CON)",
                   "standard input ends after answer 1, before every value was read; its lines end in "
                   "a lone CR, and after a CR everything up to the next LF is dropped")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both inputs are rewritten for each row, so no row inherits the damage of the one before. The
    // run after the loop uses what the last row leaves behind, which is why that row has a sound
    // xdat and dfield.dat.
    writeFile(dir / "xdat", c.xdat);
    writeFile(dir / "dfield.dat", c.dfield);
    const ProgramResult r = runProgram(dir, c.answers);
    EXPECT_EQ(r.err, c.report);
    EXPECT_EQ(r.status, 1);
  }

  // Standard input that cannot be read at all (a directory).
  const ProgramResult r =
      runCommand(dir, "", {"/bin/sh", "-c", std::string("exec ") + WGINDEX_PROGRAM + " < /"});
  // The shell can open a directory for reading, but reading from it fails. The program so meets a
  // failed read, which is reported differently from an input that has ended.
  EXPECT_EQ(r.err,
            errorReport("F6500", "READ(CON)", "answer 1: the operating system failed the read"));
  EXPECT_EQ(r.status, 1);
}

// Each row gives just as many answers as the run needs to reach its failure; a run that got past
// it would ask again and report the end of the input instead. The first three statuses are 128
// plus the last digit of the report's number, so M6104 gives 132, while the failure in exp ends
// with 1 like the read errors.
TEST_F(Faults, EveryFloatingPointFailureEndsTheRunWithItsReportAndStatus) {
  struct Case {
    const char* name;
    std::string xdat;
    std::string dfield;
    std::string answers;
    std::string report;
    int status;
  };
  const std::string line = "0.5\n1.0\n1.5\n2.0\n2.5\n3.0\n";
  const Case cases[] = {
      // No curvature and no index scale: 0/0 in the reconstruction.
      {"invalid", "0.5\n0\n6\n0.6328\n0.0\n0\n0.01\n2\n1.5\n0.001\n0.001\n0.1\n0.1\n", line,
       "0\n0\n0.5\n1\n6\n", errorReport("M6101", "MATH", "floating-point error: invalid"), 129},
      {"divide by zero", "0.5\n0\n6\n0.0\n2.2\n0\n0.01\n2\n1.5\n0.001\n0.001\n0.1\n0.1\n", line,
       "0\n", errorReport("M6103", "MATH", "floating-point error: divide by 0"), 131},
      // Field values near the top of the 32-bit range overflow the spline's sums.
      {"overflow", "0.5\n0\n6\n0.6328\n2.2\n0\n0.01\n2\n1.5\n0.001\n0.001\n0.1\n0.1\n",
       "1e30\n-1e30\n1e30\n-1e30\n1e30\n-1e30\n", "0\n0\n0.5\n",
       errorReport("M6104", "MATH", "floating-point error: overflow"), 132},
      // A negative step of the width coefficient makes the model's exponent
      // positive and far too large.
      {"exponential overflow", "0.5\n0\n40\n0.6328\n2.2\n0\n0.01\n1\n10\n0.001\n0.001\n-1000\n0.1\n",
       std::string(), "0\n0\n0.5\n2\n30\n", errorReport("M6203", "MATH", "exp: OVERFLOW error"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string samples = c.dfield;
    if (samples.empty()) {
      // An empty dfield asks for this bell-shaped profile of 40 samples, matching the count in
      // that row's xdat. It peaks with 1 at i = 20 and falls to 1 / (1 + 25 / 25) = 0.5 at i = 15
      // and i = 25.
      for (int i = 1; i <= 40; ++i) samples += std::to_string(1.0 / (1.0 + (i - 20) * (i - 20) / 25.0)) + "\n";
    }
    writeFile(dir / "xdat", c.xdat);
    writeFile(dir / "dfield.dat", samples);
    const ProgramResult r = runProgram(dir, c.answers);
    EXPECT_EQ(r.err, c.report);
    EXPECT_EQ(r.status, c.status);
  }
}

}  // namespace
}  // namespace wgindex::testing
