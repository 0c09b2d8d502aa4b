// Whole runs of the program that end in the run description, the opening of the
// files or the first questions: the bytes of the console, the error reports,
// the exit status and the files left behind.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "driver/run_description.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/run_program.hpp"

namespace wgindex::testing {
namespace {

namespace fs = std::filesystem;

const std::string QUESTION = "the input data are intensities(1)/field(0)";

struct Xdat {
  std::string dx = "0.5";
  std::string depth = "10.0";
  std::string npts = "4";
  std::string lambda = "0.6328";
  std::string nSub = "2.2";
  std::string start[4] = {"0.0", "0.01", "2.0", "1.0"};
  std::string step[4] = {"0.001", "0.001", "0.1", "0.1"};

  std::string text() const {
    std::string t = dx + "\n" + depth + "\n" + npts + "\n" + lambda + "\n" + nSub + "\n";
    for (const auto& s : start) t += s + "\n";
    for (const auto& s : step) t += s + "\n";
    return t;
  }
};

std::string firstLines(const std::string& text, int count) {
  std::size_t end = 0;
  for (int i = 0; i < count; ++i) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

class RunSpine : public ::testing::Test {
 protected:
  void SetUp() override { dir = makeScratchDirectory(); }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(RunSpine, MissingXdatIsCreatedEmptyAndTheRunEndsAtItsFirstRead) {
  const ProgramResult r = runProgram(dir, "1\n");
  EXPECT_EQ(r.out, QUESTION + "\r\n");
  EXPECT_EQ(r.err, endOfInputReport("xdat", 0));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(listDirectory(dir), std::vector<std::string>{"xdat"});
  EXPECT_EQ(fs::file_size(dir / "xdat"), 0u);
}

TEST_F(RunSpine, ShortXdatEndsTheRunAtTheLineItLacks) {
  struct Case {
    int lines;
    std::vector<std::string> filesAfter;
  };
  // The data files are opened after line 5, so a description cut later leaves
  // them behind, empty.
  const Case cases[] = {
      {3, {"xdat"}},
      {12, {"dfiel.dat", "dfield.dat", "indy.dat", "splin.dat", "xdat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    fs::remove_all(dir);
    fs::create_directory(dir);
    writeFile(dir / "xdat", firstLines(Xdat().text(), c.lines));
    const ProgramResult r = runProgram(dir, "0\n");
    EXPECT_EQ(r.out, QUESTION + "\r\n");
    EXPECT_EQ(r.err, endOfInputReport("xdat", c.lines));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(listDirectory(dir), c.filesAfter);
  }
}

TEST_F(RunSpine, ADirectoryInPlaceOfAFileIsRefusedAtItsOpening) {
  struct Case {
    std::string name;
    std::string out;                     // the run stops at the opening
    std::vector<std::string> filesAfter;  // the directory itself included
  };
  const Case cases[] = {
      {"xdat", "", {"dfield.dat", "xdat"}},
      {"dfield.dat", QUESTION + "\r\n", {"dfiel.dat", "dfield.dat", "xdat"}},
      {"splin.dat", QUESTION + "\r\n", {"dfiel.dat", "dfield.dat", "splin.dat", "xdat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directory(dir);
    if (c.name != "xdat") writeFile(dir / "xdat", Xdat().text());
    if (c.name != "dfield.dat") writeFile(dir / "dfield.dat", "1\n2\n3\n4\n");
    fs::create_directory(dir / c.name);
    const ProgramResult r = runProgram(dir, "1\n0.0\n0.5\n");
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, errorReport("F6414", "OPEN(" + c.name + ")", c.name + " is a directory, not a file"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(listDirectory(dir), c.filesAfter);
    if (fs::exists(dir / "dfiel.dat")) {
      EXPECT_EQ(fs::file_size(dir / "dfiel.dat"), 0u);  // no record was written
    }
  }
}

TEST_F(RunSpine, UnreadableValuesEndTheRunWithTheirReadError) {
  struct Case {
    std::string xdatLine1;
    std::string answer;
    std::string expectedError;
  };
  const Case cases[] = {
      {"abc", "1\n", errorReport("F6103", "READ(xdat)", "xdat line 1: \"abc\" is not a number")},
      {"0.5", "Y\n", errorReport("F6101", "READ(CON)", "answer 1: \"Y\" is not a whole number")},
      {"0.5", "", endOfInputReport("CON", 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdatLine1 + " / " + c.answer);
    Xdat x;
    x.dx = c.xdatLine1;
    writeFile(dir / "xdat", x.text());
    const ProgramResult r = runProgram(dir, c.answer);
    EXPECT_EQ(r.out, QUESTION + "\r\n");
    EXPECT_EQ(r.err, c.expectedError);
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(RunSpine, ZeroWavelengthOrWidthDividesByZeroBeforeAnySampleIsRead) {
  for (const bool zeroWavelength : {true, false}) {
    SCOPED_TRACE(zeroWavelength ? "lambda = 0" : "w = 0");
    fs::remove_all(dir);
    fs::create_directory(dir);
    Xdat x;
    (zeroWavelength ? x.lambda : x.start[2]) = "0.0";
    writeFile(dir / "xdat", x.text());
    writeFile(dir / "indy.dat", "old results\r\n");
    const ProgramResult r = runProgram(dir, "1\n");
    EXPECT_EQ(r.out, QUESTION + "\r\n");
    EXPECT_EQ(r.err, errorReport("M6103", "MATH", "floating-point error: divide by 0"));
    EXPECT_EQ(r.status, 131);
    EXPECT_EQ(listDirectory(dir),
              (std::vector<std::string>{"dfiel.dat", "dfield.dat", "indy.dat", "splin.dat", "xdat"}));
    EXPECT_EQ(readFile(dir / "indy.dat"), "old results\r\n");
    EXPECT_EQ(fs::file_size(dir / "splin.dat"), 0u);
  }
}

TEST_F(RunSpine, PointCountOutsideTheCapacityIsRefusedAfterTheFilesAreOpened) {
  for (const std::string npts : {"2500", "0", "-3"}) {
    SCOPED_TRACE(npts);
    Xdat x;
    x.npts = npts;
    writeFile(dir / "xdat", x.text());
    const ProgramResult r = runProgram(dir, "1\n");
    EXPECT_EQ(r.out, QUESTION + "\r\n");
    EXPECT_EQ(r.err, "\r\nwgindex: the point count " + npts +
                         " of xdat line 3 is outside 1 to 2000\r\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(fs::exists(dir / "indy.dat"));
  }
}

TEST_F(RunSpine, PointCountIsTakenFromColumnsOneToFourOnly) {
  // "   200" holds 2 in its first four columns: two samples are read and echoed,
  // and the run then ends at the smoothing's first question, unanswered.
  Xdat x;
  x.npts = "   200";
  writeFile(dir / "xdat", x.text());
  writeFile(dir / "dfield.dat", "4.0\n9.0 7.0\n1.0\n");
  const ProgramResult r = runProgram(dir, "1\n");
  const std::string record1 = "    5.000000E-01        4.000000";
  const std::string record2 = "        1.000000        9.000000";
  EXPECT_EQ(r.out, QUESTION + "\r\n" + record1.substr(1) + "\r\n" + record2.substr(1) +
                       "\r\nthe parameter s value\r\n");
  EXPECT_EQ(readFile(dir / "dfiel.dat"), record1 + "\r\n" + record2 + "\r\n");
  EXPECT_EQ(r.err, endOfInputReport("CON", 1));
}

TEST_F(RunSpine, CommandLineOptionsAnswerWithoutTouchingTheDirectory) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    bool toStandardOutput;
  };
  const Case cases[] = {
      {{"--help"}, 0, true},
      {{"--version"}, 0, true},
      {{"-x"}, 2, false},
      {{"xdat", "dfield.dat"}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    const ProgramResult r = runProgram(dir, "", c.arguments);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.empty(), !c.toStandardOutput);
    EXPECT_EQ(r.err.empty(), c.toStandardOutput);
    EXPECT_TRUE(listDirectory(dir).empty());
  }
}

// With standard input and output on a terminal the line end of the question
// is written before the answer is read instead of after: the bytes are the same.
TEST_F(RunSpine, ConsoleBytesAtATerminalAreTheBytesOfAPipe) {
  Xdat x;
  writeFile(dir / "xdat", x.text());
  writeFile(dir / "dfield.dat", "4.0\n");  // one sample short: the run ends at the second
  const ProgramResult piped = runProgram(dir, "1\n");

  fs::remove_all(dir);
  fs::create_directory(dir);
  writeFile(dir / "xdat", x.text());
  writeFile(dir / "dfield.dat", "4.0\n");
  // A terminal of the program's own, which echoes nothing and passes its
  // bytes on as they are.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string terminal = ::ptsname(master);
  const int held = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  termios mode;
  ::tcgetattr(held, &mode);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  ::tcsetattr(held, TCSANOW, &mode);
  ChildSetup setup;
  setup.argv = {WGINDEX_PROGRAM};
  setup.directory = dir;
  setup.in = setup.out = Channel::file(terminal, O_RDWR);
  setup.err = Channel::file("/dev/null", O_WRONLY);
  setup.newSession = true;
  Child child(setup);
  // The terminal ends (EIO) once the program, its only user now, has ended.
  ::close(held);
  std::string shown;
  char buffer[256];
  bool answered = false;
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(n));
    if (!answered && shown.size() >= QUESTION.size() + 2) {
      // The line end arrives before the answer is given.
      EXPECT_EQ(shown, QUESTION + "\r\n");
      ASSERT_EQ(::write(master, "1\n", 2), 2);
      answered = true;
    }
  }
  const Ending ended = child.finish();
  ::close(master);
  EXPECT_EQ(shown, piped.out);
  EXPECT_EQ(ended.status, 1);
}

TEST(WidthConversion, TurnsTheDistributionLengthIntoTheWidthCoefficient) {
  RunState run;
  run.gaussParam(3) = 2.0f;
  run.gaussStep(3) = 0.1f;
  run.gaussParam(1) = 0.5f;
  run.gaussStep(1) = 0.25f;
  convertWidth(run);
  EXPECT_EQ(run.gaussParam(3), 0.25f);
  // 0.1f / 8 in extended precision, rounded once.
  EXPECT_EQ(run.gaussStep(3), static_cast<float>(static_cast<long double>(0.1f) / 8.0L));
  EXPECT_EQ(run.gaussParam(1), 0.5f);
  EXPECT_EQ(run.gaussStep(1), 0.25f);
}

// The expected values below were worked out with exact rational arithmetic,
// rounding to 64 bits for every extended operation and to 24 bits for a store.
// With w = 1.485 the three ways of squaring 1/w give three different floats:
//   the unrounded quotient times its stored value (the rule): 0x1.d05a08p-2,
//   the plain extended square:                                0x1.d05a0ap-2,
//   the square of the stored quotient:                        0x1.d05a06p-2.
// With w = 1.485 and a step of 0.03, dividing three times in extended precision
// and storing once gives 0x1.2c2fdcp-7; storing after every division would give
// 0x1.2c2fdep-7.
TEST(WidthConversion, SquaresTheInverseAsItsUnroundedValueTimesItsStoredValueAndDividesTheStepInOneStore) {
  RunState run;
  run.gaussParam(3) = 1.485f;
  run.gaussStep(3) = 0.03f;
  convertWidth(run);
  EXPECT_EQ(run.gaussParam(3), 0x1.d05a08p-2f);
  EXPECT_EQ(run.gaussStep(3), 0x1.2c2fdcp-7f);
}

}  // namespace
}  // namespace wgindex::testing
