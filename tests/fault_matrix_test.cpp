// What happens around a run, shown on whole runs of the built program as
// child processes: standard channels closed, outputs linked to inputs, two
// runs in one directory, signals at a question and while records are buffered,
// FIFOs that end early, outputs that cannot be written, a size limit, a failed
// run after a good one. After each, the inputs hold the bytes they were given,
// every output file holds whole records (each of its width, each ending in
// CR LF), and the run ended with its status or its signal. Each child has a
// time limit, so a run that would hang fails instead.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.hpp"
#include "tests/support/run_program.hpp"

namespace wgindex::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

const fs::path HUMP = fs::path(WGINDEX_SOURCE_DIR) / "tests" / "data" / "hump";
// The questions as the console shows them; the line end of each goes out only
// with what comes next.
const std::string QUESTION = "the input data are intensities(1)/field(0)";
const std::string S_QUESTION = "the parameter s value";
const std::string RANGE_QUESTION = "give the limit of the range to be fitted,nn1<nn2";
const std::string GO_ON_QUESTION = "are you willing to go on ? Y/1/,N/0/";
constexpr int HUMP_SAMPLES = 80;
constexpr std::chrono::seconds TIME_LIMIT{10};

// The record widths of the output files, without their CR LF.
const std::map<std::string, std::size_t> RECORD_WIDTH = {
    {"dfiel.dat", 32}, {"splin.dat", 60}, {"indy.dat", 48}};

// A run of the program as a child process in the directory, within the time
// limit, each standard channel a pipe to the test.
ChildSetup programIn(const fs::path& dir) {
  ChildSetup setup;
  setup.argv = {WGINDEX_PROGRAM};
  setup.directory = dir;
  setup.in = setup.out = setup.err = Channel::pipe();
  setup.timeLimit = TIME_LIMIT;
  return setup;
}

// The writer of a FIFO that the run reads: it opens the FIFO once the run has
// opened it (or gives up at the time limit), writes the text and holds the
// FIFO open until it is closed or goes.
class FifoWriter {
 public:
  FifoWriter(const fs::path& fifo, const std::string& text) {
    const auto deadline = steady_clock::now() + TIME_LIMIT;
    // Without a reader the opening fails at once (ENXIO) instead of waiting.
    while ((fd_ = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
           steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (fd_ >= 0) written_ = ::write(fd_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  ~FifoWriter() { close(); }
  bool written() const { return written_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool written_ = false;
};

std::string firstLines(const std::string& text, int count) {
  std::size_t end = 0;
  for (int i = 0; i < count; ++i) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

class FaultMatrix : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeScratchDirectory();
    fs::permissions(dir, fs::perms::all);
    xdat = readFile(HUMP / "xdat");
    dfield = readFile(HUMP / "dfield.dat");
    answers = readFile(HUMP / "answers.txt");
    writeFile(dir / "xdat", xdat);
    writeFile(dir / "dfield.dat", dfield);
  }
  void TearDown() override { fs::remove_all(dir); }

  // A run with its answers given at once and every channel captured.
  Ending runWith(const std::string& given, const ChildSetup& setup) {
    Child child(setup);
    if (setup.in.kind == Channel::Kind::Pipe) child.give(given);
    return child.finish();
  }
  Ending runWith(const std::string& given) { return runWith(given, programIn(dir)); }

  void expectInputsAsGiven() {
    EXPECT_EQ(readFile(dir / "xdat"), xdat);
    if (fs::is_regular_file(fs::symlink_status(dir / "dfield.dat"))) {
      EXPECT_EQ(readFile(dir / "dfield.dat"), dfield);
    }
  }

  // Every output file there holds only whole records of its width.
  void expectWholeRecords() {
    for (const auto& [name, width] : RECORD_WIDTH) {
      if (!fs::exists(dir / name)) continue;
      const std::string bytes = readFile(dir / name);
      EXPECT_TRUE(bytes.empty() || bytes.ends_with("\r\n")) << name << " ends inside a record";
      for (const std::string& record : recordLines(bytes)) {
        EXPECT_EQ(record.size(), width) << name << ": \"" << record << "\"";
      }
    }
  }

  // The whole records of a file (each ends in CR LF).
  int records(const std::string& name) {
    const std::string bytes = readFile(dir / name);
    int n = 0;
    for (std::size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos; at += 2) ++n;
    return n;
  }

  // Whether the file comes to hold that many whole records within the time
  // limit (while a run, which has shown a question, goes on to wait at it).
  bool soonHolds(const std::string& name, int count) {
    const auto deadline = steady_clock::now() + TIME_LIMIT;
    while (records(name) != count) {
      if (steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  void expectOutputsOfTheHumpRun() {
    for (const auto& [name, width] : RECORD_WIDTH) {
      EXPECT_EQ(readFile(dir / name), readFile(HUMP / "expected" / name)) << name;
    }
  }

  fs::path dir;
  std::string xdat, dfield, answers;
};

TEST_F(FaultMatrix, ClosedStandardChannelsNeverReachTheRunsFiles) {
  struct Case {
    const char* name;
    Channel in, out, err;
    int status;
  };
  const Case cases[] = {
      {"output and error closed", Channel::pipe(), Channel::closed(), Channel::closed(), 0},
      {"input closed", Channel::closed(), Channel::pipe(), Channel::pipe(), 1},
      {"all three closed", Channel::closed(), Channel::closed(), Channel::closed(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [name, width] : RECORD_WIDTH) fs::remove(dir / name);
    ChildSetup setup = programIn(dir);
    setup.in = c.in;
    setup.out = c.out;
    setup.err = c.err;
    const Ending o = runWith(answers, setup);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, c.status);
    expectInputsAsGiven();
    expectWholeRecords();
    if (c.status == 0) expectOutputsOfTheHumpRun();
    // Closed input reads as empty: the run ends at its first question.
    if (c.in.kind == Channel::Kind::Closed && c.out.kind == Channel::Kind::Pipe) {
      EXPECT_EQ(o.out, QUESTION + "\r\n");
      EXPECT_EQ(o.err, endOfInputReport("CON", 0));
    }
  }
}

TEST_F(FaultMatrix, AnOutputThatIsAnInputThroughALinkIsRefusedBeforeAnyRecord) {
  struct Case {
    std::string output, input;
    bool symbolic;
  };
  const Case cases[] = {
      {"dfiel.dat", "dfield.dat", true},
      {"dfiel.dat", "dfield.dat", false},
      {"splin.dat", "xdat", true},
      {"indy.dat", "xdat", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output + (c.symbolic ? " -> " : " = ") + c.input);
    for (const auto& [name, width] : RECORD_WIDTH) fs::remove(dir / name);
    if (c.symbolic) {
      fs::create_symlink(c.input, dir / c.output);
    } else {
      fs::create_hard_link(dir / c.input, dir / c.output);
    }
    const Ending o = runWith(answers);
    EXPECT_EQ(o.err, errorReport("F6414", "OPEN(" + c.output + ")",
                                 c.output + " is the same file as " + c.input + ", which the run reads"));
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, QUESTION + "\r\n");
    expectInputsAsGiven();
    for (const auto& [name, width] : RECORD_WIDTH) {
      if (name != c.output && fs::exists(dir / name)) {
        EXPECT_EQ(fs::file_size(dir / name), 0u) << name;
      }
    }
  }
}

TEST_F(FaultMatrix, ASecondRunInTheDirectoryEndsAtOnceWithoutWritingAnything) {
  Child first(programIn(dir));
  ASSERT_TRUE(first.shows(QUESTION));  // it holds xdat and waits for the operator

  const Ending second = runWith(answers);
  EXPECT_EQ(second.err, errorReport("F6415", "OPEN(xdat)",
                                    "xdat is locked by another run; one run at a time can use this directory"));
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(listDirectory(dir), (std::vector<std::string>{"dfield.dat", "xdat"}));

  first.give(answers);
  const Ending o = first.finish();
  EXPECT_EQ(o.status, 0) << o.err;
  expectOutputsOfTheHumpRun();
  expectInputsAsGiven();

  // The lock went with the first run.
  EXPECT_EQ(runWith(answers).status, 0);
  expectOutputsOfTheHumpRun();
}

TEST_F(FaultMatrix, ASignalAtAQuestionEndsTheRunWithWholeRecordsAndKillsItWithThatSignal) {
  struct Case {
    int signal;
    int answersGiven;
    std::string question;
    int dfielRecords, splinRecords;
  };
  const Case cases[] = {
      {SIGINT, 1, S_QUESTION, HUMP_SAMPLES, 0},
      {SIGHUP, 3, RANGE_QUESTION, HUMP_SAMPLES, 0},
      {SIGTERM, 5, GO_ON_QUESTION, HUMP_SAMPLES, HUMP_SAMPLES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    for (const auto& [name, width] : RECORD_WIDTH) fs::remove(dir / name);
    Child child(programIn(dir));
    child.give(firstLines(answers, c.answersGiven));
    ASSERT_TRUE(child.shows(c.question));
    // While the run waits for the operator, its records are on the disk.
    EXPECT_TRUE(soonHolds("dfiel.dat", c.dfielRecords));
    EXPECT_TRUE(soonHolds("splin.dat", c.splinRecords));
    child.send(c.signal);
    const Ending o = child.finish();
    EXPECT_EQ(o.signal, c.signal);
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(o.out.ends_with(c.question + "\r\n"));  // the pending line end is written
    expectInputsAsGiven();
    expectWholeRecords();
    EXPECT_EQ(records("dfiel.dat"), c.dfielRecords);
    EXPECT_EQ(records("splin.dat"), c.splinRecords);
    EXPECT_EQ(records("indy.dat"), 0);
  }
}

// With dfield.dat a FIFO that stops after 40 samples, the run waits in its
// read with 10 records of dfiel.dat in the block buffer (a block holds 30).
// Each sample's record goes to the file just after its echo on the console,
// so the signal may come between the 40th echo and the 40th record.
TEST_F(FaultMatrix, ASignalWhileRecordsAreBufferedWritesThemOut) {
  fs::remove(dir / "dfield.dat");
  ASSERT_EQ(::mkfifo((dir / "dfield.dat").c_str(), 0644), 0);
  Child child(programIn(dir));
  child.give("1\n");
  FifoWriter writer(dir / "dfield.dat", firstLines(dfield, 40));
  ASSERT_TRUE(writer.written());
  ASSERT_TRUE(child.shows("      20.000000    9.989870E-01"));  // the 40th sample's echo
  child.send(SIGTERM);
  const Ending o = child.finish();
  writer.close();
  EXPECT_EQ(o.signal, SIGTERM);
  EXPECT_TRUE(fs::is_fifo(dir / "dfield.dat"));
  expectInputsAsGiven();
  expectWholeRecords();
  const int written = records("dfiel.dat");
  EXPECT_TRUE(written == 39 || written == 40) << written;
}

TEST_F(FaultMatrix, AFifoThatEndsEarlyEndsTheRunInsteadOfHangingIt) {
  fs::remove(dir / "dfield.dat");
  ASSERT_EQ(::mkfifo((dir / "dfield.dat").c_str(), 0644), 0);
  Child child(programIn(dir));
  child.give(answers);
  FifoWriter writer(dir / "dfield.dat", firstLines(dfield, 10));
  ASSERT_TRUE(writer.written());
  writer.close();
  const Ending o = child.finish();
  EXPECT_EQ(o.signal, 0) << (o.timedOut ? "killed at the time limit" : "");
  EXPECT_EQ(o.err, endOfInputReport("dfield.dat", 10));
  EXPECT_EQ(o.status, 1);
  expectInputsAsGiven();
  expectWholeRecords();
  EXPECT_EQ(records("dfiel.dat"), 10);
}

TEST_F(FaultMatrix, OutputsThatCannotBeWrittenEndTheRunWithWholeRecords) {
  // A full standard output: the first question cannot be shown.
  ChildSetup full = programIn(dir);
  full.out = Channel::file("/dev/full", O_WRONLY);
  Ending o = runWith(answers, full);
  EXPECT_EQ(o.err, errorReport("F6422", "WRITE(CON)", "disk full"));
  EXPECT_EQ(o.status, 1);
  expectInputsAsGiven();
  EXPECT_EQ(listDirectory(dir), (std::vector<std::string>{"dfield.dat", "xdat"}));

  // A size limit met in the middle of dfiel.dat's second block: the write
  // stops part of the way, and the file is cut back to the first block's 30
  // records. Standard output is not a regular file, so the limit spares it.
  ChildSetup limited = programIn(dir);
  limited.out = Channel::file("/dev/null", O_WRONLY);
  limited.fileSizeLimit = 1500;
  o = runWith(answers, limited);
  EXPECT_EQ(o.signal, 0) << (o.timedOut ? "killed at the time limit" : "");
  EXPECT_EQ(o.err, errorReport("F6422", "WRITE(dfiel.dat)", "file size limit exceeded"));
  EXPECT_EQ(o.status, 1);
  expectInputsAsGiven();
  expectWholeRecords();
  EXPECT_EQ(records("dfiel.dat"), 30);
}

// A FIFO would take the records away (and stop the run once its buffer is
// full), a device other than /dev/null swallow or refuse them: each is refused
// at its opening, with the data files, before any sample is read.
TEST_F(FaultMatrix, AnOutputThatIsNotARegularFileIsRefusedAtItsOpening) {
  struct Case {
    std::string output, kind;
  };
  const Case cases[] = {
      {"dfiel.dat", "a FIFO"},
      {"splin.dat", "a FIFO"},
      {"indy.dat", "a socket"},
      {"dfiel.dat", "a character device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output + " as " + c.kind);
    for (const auto& [name, width] : RECORD_WIDTH) fs::remove(dir / name);
    const fs::path output = dir / c.output;
    int socketFd = -1;
    if (c.kind == "a FIFO") {
      ASSERT_EQ(::mkfifo(output.c_str(), 0644), 0);
    } else if (c.kind == "a socket") {
      socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address = {};
      address.sun_family = AF_UNIX;
      ASSERT_LT(output.string().size(), sizeof address.sun_path);
      std::strcpy(address.sun_path, output.c_str());
      ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    } else {
      fs::create_symlink("/dev/full", output);
    }
    const Ending o = runWith(answers);
    if (socketFd >= 0) ::close(socketFd);
    EXPECT_EQ(o.signal, 0) << (o.timedOut ? "killed at the time limit" : "");
    EXPECT_EQ(o.err, errorReport("F6414", "OPEN(" + c.output + ")",
                                 c.output + " is " + c.kind +
                                     ", not a regular file: the run's records would not stay in it"));
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, QUESTION + "\r\n");
    expectInputsAsGiven();
    fs::remove(output);
    for (const auto& [name, width] : RECORD_WIDTH) {
      if (fs::exists(dir / name)) {
        EXPECT_EQ(fs::file_size(dir / name), 0u) << name;
      }
    }
  }

  // /dev/null takes the records on purpose.
  for (const auto& [name, width] : RECORD_WIDTH) fs::remove(dir / name);
  fs::create_symlink("/dev/null", dir / "indy.dat");
  const Ending o = runWith(answers);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(readFile(dir / "splin.dat"), readFile(HUMP / "expected" / "splin.dat"));
}

// /dev/zero never ends a line: the read gives up after the longest line a read
// takes (1 MiB) and names the file and the line.
TEST_F(FaultMatrix, AnInputThatNeverEndsALineEndsTheRunWithAReadError) {
  const std::string tooLong =
      ": the line is longer than 1048576 characters, which no record is; is the input a device or a FIFO "
      "that never ends a line?";
  fs::remove(dir / "dfield.dat");
  fs::create_symlink("/dev/zero", dir / "dfield.dat");
  Ending o = runWith(answers);
  EXPECT_EQ(o.signal, 0) << (o.timedOut ? "killed at the time limit" : "");
  EXPECT_EQ(o.err, errorReport("F6500", "READ(dfield.dat)", "dfield.dat line 1" + tooLong));
  EXPECT_EQ(o.status, 1);
  expectInputsAsGiven();
  expectWholeRecords();

  ChildSetup endless = programIn(dir);
  endless.in = Channel::file("/dev/zero", O_RDONLY);
  o = runWith("", endless);
  EXPECT_EQ(o.signal, 0) << (o.timedOut ? "killed at the time limit" : "");
  EXPECT_EQ(o.err, errorReport("F6500", "READ(CON)", "answer 1" + tooLong));
  EXPECT_EQ(o.status, 1);
}

// Standard output a pipe that nobody reads: the run waits to write its console
// records, and a signal there ends it by that signal at once, with whole
// records in its files.
TEST_F(FaultMatrix, ASignalWhileTheConsoleTakesNoMoreEndsTheRunAtOnce) {
  ChildSetup stalled = programIn(dir);
  stalled.outPipeBytes = 4096;
  Child child(stalled);
  child.give(answers);
  // The pipe is full when the next record, at most 600 bytes, does not fit.
  ASSERT_TRUE(child.fillsItsOutput(4096 - 600));
  const auto sent = steady_clock::now();
  child.send(SIGTERM);
  const Ending o = child.finish();
  EXPECT_LT(steady_clock::now() - sent, std::chrono::seconds(1));
  EXPECT_EQ(o.signal, SIGTERM);
  expectInputsAsGiven();
  expectWholeRecords();
}

TEST_F(FaultMatrix, AnOutputThatCanOnlyBeReadIsRefusedAtItsOpeningAndKeepsItsContents) {
  if (!canRunAsAnotherUser()) GTEST_SKIP() << "needs root, setpriv and a build the user nobody may execute";
  const std::string earlier = readFile(HUMP / "expected" / "indy.dat");
  writeFile(dir / "indy.dat", earlier);
  fs::permissions(dir / "indy.dat", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ChildSetup asOther = programIn(dir);
  asOther.argv = asNobody();
  const Ending o = runWith(answers, asOther);
  EXPECT_EQ(o.err, errorReport("F6414", "OPEN(indy.dat)",
                               "indy.dat can be opened for reading only, and the run writes it"));
  EXPECT_EQ(o.status, 1);
  // Refused with the other data files, before any sample is read or any
  // further question asked.
  EXPECT_EQ(o.out, QUESTION + "\r\n");
  EXPECT_EQ(readFile(dir / "indy.dat"), earlier);
  EXPECT_EQ(records("dfiel.dat"), 0);
  EXPECT_EQ(records("splin.dat"), 0);
  expectInputsAsGiven();
}

TEST_F(FaultMatrix, ARunThatFailsAfterAGoodOneLeavesWholeRecordsAndTheFilesItNeverWrote) {
  ASSERT_EQ(runWith(answers).status, 0);
  expectOutputsOfTheHumpRun();
  // The same answers up to the go-on question, where "Y" is not a number.
  const Ending o = runWith(firstLines(answers, 5) + "Y\n");
  EXPECT_EQ(o.err, errorReport("F6101", "READ(CON)", "answer 6: \"Y\" is not a whole number"));
  EXPECT_EQ(o.status, 1);
  expectInputsAsGiven();
  expectWholeRecords();
  // dfiel.dat and splin.dat were written again, the same; indy.dat never was.
  expectOutputsOfTheHumpRun();
}

}  // namespace
}  // namespace wgindex::testing
