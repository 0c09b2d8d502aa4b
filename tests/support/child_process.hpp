#pragma once
// A program run as a child process of a test, a benchmark or the fuzzer: the
// one way they start one. It is the tests' copy of the tools' helper
// (tools/common/child_process.hpp), which the program's own tests cannot
// link, with what the fault matrices need besides: pipes to the test, closed
// channels, a file size limit, a pipe's capacity, a terminal.
//
// Child(setup) starts setup.argv (argv[0] a path) in setup.directory by
// posix_spawn, with the signals as a shell leaves them (SIGINT, SIGTERM,
// SIGHUP, SIGXFSZ and SIGPIPE at their default actions, none blocked). Each
// standard channel is what its Channel says:
//   - Pipe: a pipe to the test; give() writes to standard input, shows() and
//     fillsItsOutput() watch standard output, finish() reads what is left;
//   - Captured: for input, the given text; for output and error, a file of
//     the test's own (no name in any directory) that finish() reads back;
//   - File: the file opened by the child with the given flags (relative to
//     the directory, opened after the child has entered it);
//   - ReaderGone: for output, a pipe whose reading end is closed, as when the
//     reader of a pipeline has gone away;
//   - Closed: no descriptor at all;
//   - Inherited: the test's own.
// Nothing else of the test reaches the child but setup.passed, which it gets
// as descriptors 3, 4, ... in that order. The environment is the test's own
// with setup.environment set over it, or only setup.environment when
// setup.ownEnvironment is false. setup.fileSizeLimit is the child's soft
// RLIMIT_FSIZE; setup.outPipeBytes the capacity of a Pipe for standard
// output (0: the system's); with setup.newSession the child leads a session
// of its own, so that a terminal it opens becomes its controlling terminal.
// A child still running setup.timeLimit after its start (when one is given)
// is killed by SIGKILL, and its Ending says so. Throws std::runtime_error when
// the child cannot be started. A Child that goes while its child runs kills
// and reaps it.
//
// finish() closes the standard input pipe, reads the output pipes to their
// end, waits for the child and returns how it ended.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace wgindex::testing {

struct Channel {
  enum class Kind { Pipe, Captured, File, ReaderGone, Closed, Inherited };
  Kind kind = Kind::Captured;
  std::string text;  // Captured input: the text the child reads
  std::string path;  // File
  int flags = 0;     // File: open(2)'s flags

  static Channel pipe() { return {Kind::Pipe, "", "", 0}; }
  static Channel captured(const std::string& input = "") { return {Kind::Captured, input, "", 0}; }
  static Channel file(const std::string& path, int flags) { return {Kind::File, "", path, flags}; }
  static Channel readerGone() { return {Kind::ReaderGone, "", "", 0}; }
  static Channel closed() { return {Kind::Closed, "", "", 0}; }
  static Channel inherited() { return {Kind::Inherited, "", "", 0}; }
};

struct ChildSetup {
  std::vector<std::string> argv;
  std::filesystem::path directory = ".";
  Channel in = Channel::captured(), out = Channel::captured(), err = Channel::captured();
  std::map<std::string, std::string> environment;
  bool ownEnvironment = true;
  std::vector<int> passed;
  rlim_t fileSizeLimit = RLIM_INFINITY;
  int outPipeBytes = 0;
  bool newSession = false;
  std::chrono::seconds timeLimit{0};  // 0: none
};

struct Ending {
  int status = -1;        // the exit status; -1 when a signal ended it
  int signal = 0;         // the signal that ended it; 0 when it exited
  bool timedOut = false;  // killed at the time limit (then signal is SIGKILL)
  std::string out, err;   // what a Pipe or Captured output and error received
  std::chrono::steady_clock::duration took{};  // from the start to the end

  // As a shell gives it: the exit status, or 128 + the signal.
  int shellStatus() const { return signal != 0 ? 128 + signal : status; }
};

class Child {
 public:
  explicit Child(const ChildSetup& setup);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  void send(int signal) const;

  // Text on the standard input pipe (a child that has ended takes no more).
  void give(const std::string& text);
  // Whether standard output's pipe comes to show `text` at the end of all it
  // has shown, before the time limit (the child then waits at a question, or
  // in a read).
  bool shows(const std::string& text);
  // Whether standard output's pipe, read by no one, comes to hold more than
  // `bytes` and takes no more for 100 ms (the child then waits to write).
  bool fillsItsOutput(int bytes);

  Ending finish();

 private:
  void start(const ChildSetup& setup);
  void release();
  std::chrono::steady_clock::time_point deadline() const;
  bool readSome(int fd, std::string& into);

  pid_t pid_ = -1;
  int pidfd_ = -1;
  std::chrono::seconds timeLimit_;
  std::chrono::steady_clock::time_point start_;
  int in_ = -1, out_ = -1, err_ = -1;  // the test's ends of the pipes
  int outFile_ = -1, errFile_ = -1;    // the captured files
  std::string shown_;
};

// A child run to its end: Child(setup).finish().
Ending runChild(const ChildSetup& setup);

}  // namespace wgindex::testing
