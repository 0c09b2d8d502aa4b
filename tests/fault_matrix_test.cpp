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
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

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
constexpr unsigned TIME_LIMIT_SECONDS = 10;

// The record widths of the output files, without their CR LF.
const std::map<std::string, std::size_t> RECORD_WIDTH = {
    {"dfiel.dat", 32}, {"splin.dat", 60}, {"indy.dat", 48}};

// A run of the program as a child process in a directory. Each standard
// channel is a pipe to the test, closed, or a file opened for the child.
class Child {
 public:
  struct Channel {
    enum class Kind { Pipe, Closed, File } kind = Kind::Pipe;
    std::string path;  // for File
  };
  struct Setup {
    Channel in, out, err;
    std::vector<std::string> argv = {WGINDEX_PROGRAM};
    rlim_t fileSizeLimit = RLIM_INFINITY;
    int outPipeBytes = 0;  // the capacity of a standard output pipe; 0 the system's
  };
  struct Outcome {
    std::string out, err;
    bool signaled = false;
    int code = -1;  // exit status, or the signal
  };

  Child(const fs::path& dir, const Setup& setup) {
    // A run that ends before it has read its answers must not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    if (setup.in.kind == Channel::Kind::Pipe && ::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (setup.out.kind == Channel::Kind::Pipe && ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (setup.err.kind == Channel::Kind::Pipe && ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (setup.outPipeBytes > 0 && ::fcntl(out[1], F_SETPIPE_SZ, setup.outPipeBytes) < 0) {
      throw std::runtime_error("F_SETPIPE_SZ");
    }
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      // The child: the signals as a shell would leave them, and a time limit.
      for (int s : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGPIPE}) ::signal(s, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::alarm(TIME_LIMIT_SECONDS);
      const rlimit size = {setup.fileSizeLimit, setup.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &size) != 0 || ::chdir(dir.c_str()) != 0) ::_exit(125);
      place(setup.in, in[0], 0, O_RDONLY);
      place(setup.out, out[1], 1, O_WRONLY);
      place(setup.err, err[1], 2, O_WRONLY);
      ::close_range(3, ~0U, 0);
      std::vector<std::string> copies = setup.argv;
      std::vector<char*> pointers;
      for (auto& a : copies) pointers.push_back(a.data());
      pointers.push_back(nullptr);
      ::execv(pointers[0], pointers.data());
      ::_exit(126);
    }
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    for (int fd : {in[0], out[1], err[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }

  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, out_, err_}) {
      if (fd >= 0) ::close(fd);
    }
  }

  // Answers on standard input (a run that has ended takes no more).
  void give(const std::string& answers) {
    const ssize_t n = ::write(in_, answers.data(), answers.size());
    (void)n;
  }

  // Waits until standard output has shown `text` at its end (the run then
  // waits at a question, or in a read).
  bool shows(const std::string& text) {
    const auto deadline = steady_clock::now() + std::chrono::seconds(TIME_LIMIT_SECONDS);
    while (!shown_.ends_with(text)) {
      if (steady_clock::now() > deadline || !readSome(out_, shown_)) return false;
    }
    return true;
  }

  void send(int signal) { ::kill(pid_, signal); }

  // Waits, reading nothing, until standard output's pipe holds more than
  // `bytes` and takes no more for 100 ms (the run then waits to write).
  bool fillsItsOutput(int bytes) {
    const auto deadline = steady_clock::now() + std::chrono::seconds(TIME_LIMIT_SECONDS);
    int held = 0, before = -1;
    while (::ioctl(out_, FIONREAD, &held) == 0 && (held <= bytes || held != before)) {
      if (steady_clock::now() > deadline) return false;
      before = held;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return held > bytes;
  }

  Outcome finish() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
    Outcome o;
    o.out = shown_;
    while (out_ >= 0 && readSome(out_, o.out)) {
    }
    while (err_ >= 0 && readSome(err_, o.err)) {
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    o.signaled = WIFSIGNALED(status);
    o.code = o.signaled ? WTERMSIG(status) : WEXITSTATUS(status);
    return o;
  }

 private:
  static void place(const Channel& c, int pipeEnd, int fd, int mode) {
    switch (c.kind) {
      case Channel::Kind::Pipe: ::dup2(pipeEnd, fd); break;
      case Channel::Kind::Closed: ::close(fd); break;
      case Channel::Kind::File: {
        const int opened = ::open(c.path.c_str(), mode | O_CLOEXEC);
        if (opened < 0) ::_exit(125);
        ::dup2(opened, fd);
        break;
      }
    }
  }

  // Appends what the pipe gives within the time limit; false at its end.
  static bool readSome(int fd, std::string& into) {
    pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, TIME_LIMIT_SECONDS * 1000) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string shown_;
};

using Channel = Child::Channel;
using Kind = Channel::Kind;

// The writer of a FIFO that the run reads: it opens the FIFO once the run has
// opened it (or gives up at the time limit), writes the text and holds the
// FIFO open until it is closed or goes.
class FifoWriter {
 public:
  FifoWriter(const fs::path& fifo, const std::string& text) {
    const auto deadline = steady_clock::now() + std::chrono::seconds(TIME_LIMIT_SECONDS);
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
  Child::Outcome runWith(const std::string& given, Child::Setup setup = {}) {
    Child child(dir, setup);
    if (setup.in.kind == Kind::Pipe) child.give(given);
    return child.finish();
  }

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
    const auto deadline = steady_clock::now() + std::chrono::seconds(TIME_LIMIT_SECONDS);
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
    Kind in, out, err;
    int status;
  };
  const Case cases[] = {
      {"output and error closed", Kind::Pipe, Kind::Closed, Kind::Closed, 0},
      {"input closed", Kind::Closed, Kind::Pipe, Kind::Pipe, 1},
      {"all three closed", Kind::Closed, Kind::Closed, Kind::Closed, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [name, width] : RECORD_WIDTH) fs::remove(dir / name);
    Child::Setup setup;
    setup.in.kind = c.in;
    setup.out.kind = c.out;
    setup.err.kind = c.err;
    const Child::Outcome o = runWith(answers, setup);
    EXPECT_FALSE(o.signaled);
    EXPECT_EQ(o.code, c.status);
    expectInputsAsGiven();
    expectWholeRecords();
    if (c.status == 0) expectOutputsOfTheHumpRun();
    // Closed input reads as empty: the run ends at its first question.
    if (c.in == Kind::Closed && c.out == Kind::Pipe) {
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
    const Child::Outcome o = runWith(answers);
    EXPECT_EQ(o.err, errorReport("F6414", "OPEN(" + c.output + ")",
                                 c.output + " is the same file as " + c.input + ", which the run reads"));
    EXPECT_EQ(o.code, 1);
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
  Child first(dir, {});
  ASSERT_TRUE(first.shows(QUESTION));  // it holds xdat and waits for the operator

  const Child::Outcome second = runWith(answers);
  EXPECT_EQ(second.err, errorReport("F6415", "OPEN(xdat)",
                                    "xdat is locked by another run; one run at a time can use this directory"));
  EXPECT_EQ(second.code, 1);
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(listDirectory(dir), (std::vector<std::string>{"dfield.dat", "xdat"}));

  first.give(answers);
  const Child::Outcome o = first.finish();
  EXPECT_EQ(o.code, 0) << o.err;
  expectOutputsOfTheHumpRun();
  expectInputsAsGiven();

  // The lock went with the first run.
  EXPECT_EQ(runWith(answers).code, 0);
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
    Child child(dir, {});
    child.give(firstLines(answers, c.answersGiven));
    ASSERT_TRUE(child.shows(c.question));
    // While the run waits for the operator, its records are on the disk.
    EXPECT_TRUE(soonHolds("dfiel.dat", c.dfielRecords));
    EXPECT_TRUE(soonHolds("splin.dat", c.splinRecords));
    child.send(c.signal);
    const Child::Outcome o = child.finish();
    EXPECT_TRUE(o.signaled);
    EXPECT_EQ(o.code, c.signal);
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
  Child child(dir, {});
  child.give("1\n");
  FifoWriter writer(dir / "dfield.dat", firstLines(dfield, 40));
  ASSERT_TRUE(writer.written());
  ASSERT_TRUE(child.shows("      20.000000    9.989870E-01"));  // the 40th sample's echo
  child.send(SIGTERM);
  const Child::Outcome o = child.finish();
  writer.close();
  EXPECT_TRUE(o.signaled);
  EXPECT_EQ(o.code, SIGTERM);
  EXPECT_TRUE(fs::is_fifo(dir / "dfield.dat"));
  expectInputsAsGiven();
  expectWholeRecords();
  const int written = records("dfiel.dat");
  EXPECT_TRUE(written == 39 || written == 40) << written;
}

TEST_F(FaultMatrix, AFifoThatEndsEarlyEndsTheRunInsteadOfHangingIt) {
  fs::remove(dir / "dfield.dat");
  ASSERT_EQ(::mkfifo((dir / "dfield.dat").c_str(), 0644), 0);
  Child child(dir, {});
  child.give(answers);
  FifoWriter writer(dir / "dfield.dat", firstLines(dfield, 10));
  ASSERT_TRUE(writer.written());
  writer.close();
  const Child::Outcome o = child.finish();
  EXPECT_FALSE(o.signaled) << "signal " << o.code;  // SIGALRM: the time limit
  EXPECT_EQ(o.err, endOfInputReport("dfield.dat", 10));
  EXPECT_EQ(o.code, 1);
  expectInputsAsGiven();
  expectWholeRecords();
  EXPECT_EQ(records("dfiel.dat"), 10);
}

TEST_F(FaultMatrix, OutputsThatCannotBeWrittenEndTheRunWithWholeRecords) {
  // A full standard output: the first question cannot be shown.
  Child::Setup full;
  full.out = {Kind::File, "/dev/full"};
  Child::Outcome o = runWith(answers, full);
  EXPECT_EQ(o.err, errorReport("F6422", "WRITE(CON)", "disk full"));
  EXPECT_EQ(o.code, 1);
  expectInputsAsGiven();
  EXPECT_EQ(listDirectory(dir), (std::vector<std::string>{"dfield.dat", "xdat"}));

  // A size limit met in the middle of dfiel.dat's second block: the write
  // stops part of the way, and the file is cut back to the first block's 30
  // records. Standard output is not a regular file, so the limit spares it.
  Child::Setup limited;
  limited.out = {Kind::File, "/dev/null"};
  limited.fileSizeLimit = 1500;
  o = runWith(answers, limited);
  EXPECT_FALSE(o.signaled) << "signal " << o.code;
  EXPECT_EQ(o.err, errorReport("F6422", "WRITE(dfiel.dat)", "file size limit exceeded"));
  EXPECT_EQ(o.code, 1);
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
    const Child::Outcome o = runWith(answers);
    if (socketFd >= 0) ::close(socketFd);
    EXPECT_FALSE(o.signaled) << "signal " << o.code;
    EXPECT_EQ(o.err, errorReport("F6414", "OPEN(" + c.output + ")",
                                 c.output + " is " + c.kind +
                                     ", not a regular file: the run's records would not stay in it"));
    EXPECT_EQ(o.code, 1);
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
  const Child::Outcome o = runWith(answers);
  EXPECT_EQ(o.code, 0) << o.err;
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
  Child::Outcome o = runWith(answers);
  EXPECT_FALSE(o.signaled) << "signal " << o.code;
  EXPECT_EQ(o.err, errorReport("F6500", "READ(dfield.dat)", "dfield.dat line 1" + tooLong));
  EXPECT_EQ(o.code, 1);
  expectInputsAsGiven();
  expectWholeRecords();

  Child::Setup endless;
  endless.in = {Kind::File, "/dev/zero"};
  o = runWith("", endless);
  EXPECT_FALSE(o.signaled) << "signal " << o.code;
  EXPECT_EQ(o.err, errorReport("F6500", "READ(CON)", "answer 1" + tooLong));
  EXPECT_EQ(o.code, 1);
}

// Standard output a pipe that nobody reads: the run waits to write its console
// records, and a signal there ends it by that signal at once, with whole
// records in its files.
TEST_F(FaultMatrix, ASignalWhileTheConsoleTakesNoMoreEndsTheRunAtOnce) {
  Child::Setup stalled;
  stalled.outPipeBytes = 4096;
  Child child(dir, stalled);
  child.give(answers);
  // The pipe is full when the next record, at most 600 bytes, does not fit.
  ASSERT_TRUE(child.fillsItsOutput(4096 - 600));
  const auto sent = steady_clock::now();
  child.send(SIGTERM);
  const Child::Outcome o = child.finish();
  EXPECT_LT(steady_clock::now() - sent, std::chrono::seconds(1));
  EXPECT_TRUE(o.signaled);
  EXPECT_EQ(o.code, SIGTERM);
  expectInputsAsGiven();
  expectWholeRecords();
}

TEST_F(FaultMatrix, AnOutputThatCanOnlyBeReadIsRefusedAtItsOpeningAndKeepsItsContents) {
  if (!canRunAsAnotherUser()) GTEST_SKIP() << "needs root, setpriv and a build the user nobody may execute";
  const std::string earlier = readFile(HUMP / "expected" / "indy.dat");
  writeFile(dir / "indy.dat", earlier);
  fs::permissions(dir / "indy.dat", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Child::Setup asOther;
  asOther.argv = asNobody();
  const Child::Outcome o = runWith(answers, asOther);
  EXPECT_EQ(o.err, errorReport("F6414", "OPEN(indy.dat)",
                               "indy.dat can be opened for reading only, and the run writes it"));
  EXPECT_EQ(o.code, 1);
  // Refused with the other data files, before any sample is read or any
  // further question asked.
  EXPECT_EQ(o.out, QUESTION + "\r\n");
  EXPECT_EQ(readFile(dir / "indy.dat"), earlier);
  EXPECT_EQ(records("dfiel.dat"), 0);
  EXPECT_EQ(records("splin.dat"), 0);
  expectInputsAsGiven();
}

TEST_F(FaultMatrix, ARunThatFailsAfterAGoodOneLeavesWholeRecordsAndTheFilesItNeverWrote) {
  ASSERT_EQ(runWith(answers).code, 0);
  expectOutputsOfTheHumpRun();
  // The same answers up to the go-on question, where "Y" is not a number.
  const Child::Outcome o = runWith(firstLines(answers, 5) + "Y\n");
  EXPECT_EQ(o.err, errorReport("F6101", "READ(CON)", "answer 6: \"Y\" is not a whole number"));
  EXPECT_EQ(o.code, 1);
  expectInputsAsGiven();
  expectWholeRecords();
  // dfiel.dat and splin.dat were written again, the same; indy.dat never was.
  expectOutputsOfTheHumpRun();
}

}  // namespace
}  // namespace wgindex::testing
