/*
 * Starts a program with posix_spawn on channels the test chooses, talks to it while it runs, and
 * gathers its output, ending and running time. The constructor does the whole start; send, give,
 * shows and fillsItsOutput then act on the running child, and finish closes its input, drains its
 * outputs and reaps it. Piped output arrives while the child runs, whereas captured output lies in
 * unnamed files read after its end. All waits share one deadline counted from the start. A child
 * not yet reaped is killed when its object goes.
 */
#include "tests/support/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace wgindex::testing {
namespace {

using std::chrono::steady_clock;

// An ignored signal stays ignored across exec, so start() sets these back to their default action
// in the child. SIGPIPE matters here because the constructor may have ignored it in this process.
constexpr std::array<int, 5> AS_A_SHELL_LEAVES_THEM = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGPIPE};

// The message is taken from errno, so this suits only calls that set it. The posix_spawn family
// returns its error code instead, which start() collects in status.
void require(bool holds, const std::string& what) {
  if (!holds) throw std::runtime_error(what + ": " + std::strerror(errno));
}

// posix_spawn's file actions and attributes, released however the start ends.
class SpawnPlan {
 public:
  SpawnPlan() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnPlan() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnPlan(const SpawnPlan&) = delete;
  SpawnPlan& operator=(const SpawnPlan&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

// Descriptors of the test that the child's channels are made from, closed
// here once it has started.
class Sources {
 public:
  Sources() = default;
  ~Sources() {
    // The child's pipe ends must not stay open in this process: while a write end is held here,
    // finish() would see no end of file on that output.
    for (const int fd : held_) ::close(fd);
  }
  Sources(const Sources&) = delete;
  Sources& operator=(const Sources&) = delete;

  // A copy of fd at `lowest` or above, close-on-exec: the channels and the
  // passed descriptors are put in place one after another, and a source below
  // them could be put over before its turn.
  int copyOf(int fd, int lowest) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, lowest);
    require(copy >= 0, "cannot copy a descriptor for a child");
    held_.push_back(copy);
    return copy;
  }

 private:
  std::vector<int> held_;
};

// A file with no name in any directory, close-on-exec, holding the text and
// read from its start.
int unnamedFile(const std::string& text) {
  const int fd = ::memfd_create("wgindex-test-channel", MFD_CLOEXEC);
  require(fd >= 0, "cannot make a file for a child's channel");
  // Descriptors made by duplication share one file offset, so without the seek back the child
  // would begin reading behind the text.
  require(::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::lseek(fd, 0, SEEK_SET) == 0,
          "cannot fill a file for a child's channel");
  return fd;
}

// pread keeps its own position and leaves the offset shared with the child's descriptor alone. A
// read error ends the text just as the end of the file does.
std::string contents(int fd) {
  std::string text;
  char buffer[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
}

// posix_spawn cannot set a limit in the child alone: this process takes the
// child's soft limit for the moment of the start, and the child inherits it.
// Nothing is written meanwhile: the tests run on one thread.
class SoftFileSizeLimit {
 public:
  explicit SoftFileSizeLimit(rlim_t limit) {
    require(::getrlimit(RLIMIT_FSIZE, &before_) == 0, "getrlimit");
    // The hard limit is kept, since a process without privileges could not raise it again when the
    // destructor restores the old values.
    const rlimit lowered = {limit, before_.rlim_max};
    require(::setrlimit(RLIMIT_FSIZE, &lowered) == 0, "cannot set the file size limit of a child");
  }
  ~SoftFileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &before_); }
  SoftFileSizeLimit(const SoftFileSizeLimit&) = delete;
  SoftFileSizeLimit& operator=(const SoftFileSizeLimit&) = delete;

 private:
  rlimit before_{};
};

// Entries of the setup replace inherited ones of the same name, the name being all before the
// first '='. Without ownEnvironment the child gets the setup's entries alone.
std::vector<std::string> environmentOf(const ChildSetup& setup) {
  std::vector<std::string> entries;
  for (char** e = environ; setup.ownEnvironment && *e != nullptr; ++e) {
    const std::string entry = *e;
    if (setup.environment.count(entry.substr(0, entry.find('='))) == 0) entries.push_back(entry);
  }
  for (const auto& [name, value] : setup.environment) entries.push_back(name + "=" + value);
  return entries;
}

// The pointers lead into the strings themselves, so texts must outlive them unchanged. The closing
// null is the end mark that posix_spawn expects.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The result is a timeout for poll: -1 waits without end and 0 does not wait. Rounding up turns
// 0.4 ms left into 1, so that callers do not spin through the last fraction of a millisecond.
int millisecondsUntil(steady_clock::time_point deadline) {
  if (deadline == steady_clock::time_point::max()) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace

Child::Child(const ChildSetup& setup) : timeLimit_(setup.timeLimit) {
  // A child that ends before it has read what it is given must not end the test.
  if (setup.in.kind == Channel::Kind::Pipe) ::signal(SIGPIPE, SIG_IGN);
  try {
    start(setup);
  } catch (...) {
    // A constructor that throws gets no destructor call, so the descriptors and any child already
    // started are given up here.
    release();
    throw;
  }
}

void Child::start(const ChildSetup& setup) {
  SpawnPlan plan;
  Sources sources;
  // With two passed descriptors this is 5: the child has 0 to 2 as its standard channels and 3 and
  // 4 as the passed ones, and the sources are copied to 5 and above.
  const int firstFree = STDERR_FILENO + 1 + static_cast<int>(setup.passed.size());
  // File actions run in the child in the order they are added. The directory change comes first,
  // so relative paths of File channels are resolved in setup.directory.
  int status = posix_spawn_file_actions_addchdir_np(&plan.actions, setup.directory.c_str());

  const std::array<const Channel*, 3> channels = {&setup.in, &setup.out, &setup.err};
  const std::array<int*, 3> testEnds = {&in_, &out_, &err_};
  const std::array<int*, 3> captures = {nullptr, &outFile_, &errFile_};
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    const std::size_t k = static_cast<std::size_t>(fd);
    const Channel& channel = *channels[k];
    int source = -1;
    switch (channel.kind) {
      case Channel::Kind::Pipe: {
        int ends[2];
        require(::pipe2(ends, O_CLOEXEC) == 0, "pipe");
        // The child reads from descriptor 0 and writes to the other two, so the test keeps the
        // write end for 0 and the read end for 1 and 2.
        const bool reads = fd == STDIN_FILENO;
        *testEnds[k] = ends[reads ? 1 : 0];
        source = sources.copyOf(ends[reads ? 0 : 1], firstFree);
        ::close(ends[reads ? 0 : 1]);
        if (fd == STDOUT_FILENO && setup.outPipeBytes > 0) {
          require(::fcntl(out_, F_SETPIPE_SZ, setup.outPipeBytes) >= 0, "F_SETPIPE_SZ");
        }
        break;
      }
      case Channel::Kind::Captured: {
        const int file = unnamedFile(fd == STDIN_FILENO ? channel.text : "");
        // The test's descriptor and the child's copy refer to the same file, which is how finish()
        // can read what the child wrote.
        if (captures[k] != nullptr) *captures[k] = file;
        source = sources.copyOf(file, firstFree);
        if (captures[k] == nullptr) ::close(file);
        break;
      }
      case Channel::Kind::ReaderGone: {
        int ends[2];
        require(::pipe2(ends, O_CLOEXEC) == 0, "pipe");
        ::close(ends[0]);
        // With the only read end closed, a write by the child raises SIGPIPE, or fails with EPIPE
        // if it ignores that signal.
        source = sources.copyOf(ends[1], firstFree);
        ::close(ends[1]);
        break;
      }
      case Channel::Kind::File:
        if (status == 0) status = posix_spawn_file_actions_addopen(&plan.actions, fd, channel.path.c_str(), channel.flags, 0600);
        break;
      case Channel::Kind::Closed:
        if (status == 0) status = posix_spawn_file_actions_addclose(&plan.actions, fd);
        break;
      case Channel::Kind::Inherited:
        break;
    }
    // dup2 leaves the target without close-on-exec, so it survives the exec although its source
    // does not. File, Closed and Inherited leave source at -1 and need no copy.
    if (source >= 0 && status == 0) status = posix_spawn_file_actions_adddup2(&plan.actions, source, fd);
  }
  for (std::size_t k = 0; k < setup.passed.size(); ++k) {
    const int source = sources.copyOf(setup.passed[k], firstFree);
    if (status == 0) status = posix_spawn_file_actions_adddup2(&plan.actions, source, STDERR_FILENO + 1 + static_cast<int>(k));
  }
  // This has to follow every dup2, because it also closes the sources in the child. It drops
  // whatever else the test has open without close-on-exec.
  if (status == 0) status = posix_spawn_file_actions_addclosefrom_np(&plan.actions, firstFree);

  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigemptyset(&none);
  for (const int s : AS_A_SHELL_LEAVES_THEM) sigaddset(&defaults, s);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (setup.newSession) flags |= POSIX_SPAWN_SETSID;
  if (status == 0) status = posix_spawnattr_setsigdefault(&plan.attributes, &defaults);
  // Blocked signals are inherited too; the empty mask lets the child receive them all.
  if (status == 0) status = posix_spawnattr_setsigmask(&plan.attributes, &none);
  if (status == 0) status = posix_spawnattr_setflags(&plan.attributes, flags);
  if (status != 0) throw std::runtime_error(std::string("cannot prepare a child: ") + std::strerror(status));

  std::vector<std::string> argv = setup.argv;
  std::vector<std::string> environment = environmentOf(setup);
  const std::vector<char*> argvPointers = pointersTo(argv);
  const std::vector<char*> environmentPointers = pointersTo(environment);
  {
    // The lowered limit lasts only to the end of this block, and is lifted whether or not the
    // start succeeds.
    std::optional<SoftFileSizeLimit> limit;
    if (setup.fileSizeLimit != RLIM_INFINITY) limit.emplace(setup.fileSizeLimit);
    start_ = steady_clock::now();
    status = posix_spawn(&pid_, argvPointers[0], &plan.actions, &plan.attributes, argvPointers.data(),
                         environmentPointers.data());
  }
  if (status != 0) {
    // After a failed start the value of pid_ is unspecified, and release() would otherwise signal
    // and wait for it.
    pid_ = -1;
    throw std::runtime_error("cannot start " + setup.argv.at(0) + ": " + std::strerror(status));
  }
  // A pidfd becomes readable when the process ends, which lets finish() wait for the end and for
  // output in a single poll. It does not reap the child.
  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  require(pidfd_ >= 0, "pidfd_open");
}

Child::~Child() { release(); }

void Child::release() {
  // kill takes 0 and -1 as groups of processes, so only a real child's number may pass.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
  for (int* fd : {&pidfd_, &in_, &out_, &err_, &outFile_, &errFile_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

void Child::send(int signal) const { ::kill(pid_, signal); }

// The result of the write is dropped: a child that has already gone makes it fail with EPIPE, and
// its ending is what finish() reports.
void Child::give(const std::string& text) {
  const ssize_t n = ::write(in_, text.data(), text.size());
  (void)n;
}

// The text must be the last thing shown so far: "name? " is not found once a newline has followed
// it. False means the deadline passed or the output ended first.
bool Child::shows(const std::string& text) {
  while (!shown_.ends_with(text)) {
    if (!readSome(out_, shown_)) return false;
  }
  return true;
}

bool Child::fillsItsOutput(int bytes) {
  int held = 0, before = -1;
  // Nothing is read, so the pipe stays full. The loop stops once the count exceeds bytes and has
  // not moved for one pause: for bytes = 4000, counts of 0, 4096, 4096 end it at the third look.
  while (::ioctl(out_, FIONREAD, &held) == 0 && (held <= bytes || held != before)) {
    if (steady_clock::now() > deadline()) return false;
    before = held;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return held > bytes;
}

Ending Child::finish() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
  Ending e;
  e.out = shown_;
  // Both outputs are read as they come, so that a child that fills one while
  // the other is read is not stopped; then the child's end.
  steady_clock::time_point limit = deadline();
  bool ended = false;
  for (;;) {
    std::vector<pollfd> watched;
    if (!ended) watched.push_back({pidfd_, POLLIN, 0});
    if (out_ >= 0) watched.push_back({out_, POLLIN, 0});
    if (err_ >= 0) watched.push_back({err_, POLLIN, 0});
    if (watched.empty()) break;
    const int ready = ::poll(watched.data(), watched.size(), millisecondsUntil(limit));
    if (ready < 0 && errno == EINTR) continue;
    require(ready >= 0, "cannot wait for a child");
    // The first timeout kills the child and allows one more second to collect its end and
    // remaining output; a second one gives up.
    if (ready == 0) {
      if (ended || e.timedOut) break;  // its outputs held open by what it left running
      ::kill(pid_, SIGKILL);
      e.timedOut = true;
      limit = steady_clock::now() + std::chrono::seconds(1);
      continue;
    }
    for (const pollfd& p : watched) {
      // poll reports a hang-up even though only POLLIN was asked for. The read then returns 0, and
      // the closed descriptor is left out of the next round.
      if (p.revents == 0) continue;
      if (p.fd == pidfd_) {
        ended = true;
        e.took = steady_clock::now() - start_;
        continue;
      }
      int& end = p.fd == out_ ? out_ : err_;
      std::string& into = p.fd == out_ ? e.out : e.err;
      char buffer[65536];
      const ssize_t n = ::read(end, buffer, sizeof buffer);
      if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(end);
        end = -1;
      }
    }
  }
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  if (!ended) e.took = steady_clock::now() - start_;
  // Once reaped, the number may go to another process, so the destructor must not signal it.
  pid_ = -1;
  if (WIFSIGNALED(status)) {
    e.signal = WTERMSIG(status);
  } else {
    e.status = WEXITSTATUS(status);
  }
  if (outFile_ >= 0) e.out += contents(outFile_);
  if (errFile_ >= 0) e.err += contents(errFile_);
  return e;
}

steady_clock::time_point Child::deadline() const {
  // A limit of zero means no deadline.
  return timeLimit_.count() > 0 ? start_ + timeLimit_ : steady_clock::time_point::max();
}

bool Child::readSome(int fd, std::string& into) {
  pollfd p = {fd, POLLIN, 0};
  if (::poll(&p, 1, millisecondsUntil(deadline())) <= 0) return false;
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n <= 0) return false;
  into.append(buffer, static_cast<std::size_t>(n));
  return true;
}

Ending runChild(const ChildSetup& setup) { return Child(setup).finish(); }

}  // namespace wgindex::testing
