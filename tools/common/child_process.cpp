#include "tools/common/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

#include "tools/common/interruption.hpp"
#include "tools/common/output_file.hpp"
#include "tools/tool_errors.hpp"

extern char** environ;

namespace wgindex::tools {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

std::string reason(int error) { return std::strerror(error); }

// posix_spawn's file actions, released however the run ends.
class FileActions {
 public:
  FileActions() {
    if (posix_spawn_file_actions_init(&actions_) != 0) throw std::runtime_error("cannot prepare a child process");
  }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// A descriptor of this process, closed however the run ends.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }

  int get() const { return fd_; }

 private:
  int fd_;
};

// A copy of fd above the three standard descriptors, close-on-exec (-1, errno
// set, when none can be made). The child's channels are put in place one
// after another, and a source that were itself a standard descriptor (this
// process's own being closed) could be put over before its turn.
Descriptor aboveStandard(int fd) { return Descriptor(::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1)); }

// The child's number while it has not been reaped: on a way out by a throw it
// is killed and reaped, so that no child is left to run unattended.
class Spawned {
 public:
  Spawned() = default;
  ~Spawned() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  Spawned(const Spawned&) = delete;
  Spawned& operator=(const Spawned&) = delete;

  pid_t* place() { return &pid_; }
  pid_t pid() const { return pid_; }
  void reaped() { pid_ = -1; }

 private:
  pid_t pid_ = -1;
};

// Whether the child of the process descriptor has ended by the deadline (none:
// waits for as long as it takes); a signal that interrupts the wait has been
// sent on to the child by its handler, and the wait goes on.
bool endsBy(int pidfd, const std::optional<steady_clock::time_point>& deadline, const std::string& name) {
  for (;;) {
    int timeout = -1;
    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - steady_clock::now());
      timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    pollfd ended = {pidfd, POLLIN, 0};
    const int ready = ::poll(&ended, 1, timeout);
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) throw std::runtime_error("cannot wait for " + name + ": " + reason(errno));
  }
}

// Waits until the child has ended, within the time limit when there is one,
// and reaps it; the wait status. A signal noted meanwhile reaches the child
// for as long as it lives, and only then.
int waitFor(Spawned& child, std::chrono::seconds limit, const std::string& name, bool& overTime) {
  {
    const ChildInReach reached(child.pid());
    const Descriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, child.pid(), 0)));
    if (pidfd.get() < 0) throw std::runtime_error("cannot wait for " + name + ": " + reason(errno));
    std::optional<steady_clock::time_point> deadline;
    if (limit.count() > 0) deadline = steady_clock::now() + limit;
    overTime = !endsBy(pidfd.get(), deadline, name);
    if (overTime) {
      ::kill(child.pid(), SIGKILL);
      endsBy(pidfd.get(), std::nullopt, name);
    }
  }
  int status = 0;
  while (::waitpid(child.pid(), &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for " + name + ": " + reason(errno));
  }
  child.reaped();
  return status;
}

}  // namespace

std::string ChildEnding::failure() const {
  if (overTime.count() > 0) return name + " did not end within " + std::to_string(overTime.count()) + " s";
  if (!exited()) {
    const char* abbreviation = sigabbrev_np(signal);
    return name + " was ended by signal " + std::to_string(signal) +
           (abbreviation != nullptr ? " (SIG" + std::string(abbreviation) + ")" : "");
  }
  return status == 0 ? "" : name + " ended with status " + std::to_string(status);
}

ChildEnding runChild(const ChildRun& run) {
  throwIfInterrupted();
  ChildEnding ending;
  ending.name = run.program.filename().string();
  FileActions actions;
  // The child's standard input, output and error as this process makes them.
  std::array<Descriptor, 3> sources;
  int failed = posix_spawn_file_actions_addchdir_np(actions.get(), run.directory.c_str());

  if (run.input) {
    const fs::path file = run.directory / *run.input;
    const Descriptor opened(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (opened.get() < 0 || (sources[0] = aboveStandard(opened.get())).get() < 0) {
      throw std::runtime_error("cannot read " + file.string() + " for " + ending.name + ": " + reason(errno));
    }
  }
  std::array<std::optional<ReplacingFile>, 3> replaced;
  const std::array<const ChildOutput*, 3> outputs = {nullptr, &run.output, &run.error};
  for (std::size_t k = 1; k < outputs.size(); ++k) {
    const ChildOutput& output = *outputs[k];
    const fs::path file = run.directory / output.file;
    switch (output.kind) {
      case ChildOutput::Kind::Inherited: continue;
      case ChildOutput::Kind::Fresh: {
        const Descriptor opened(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (opened.get() >= 0) sources[k] = aboveStandard(opened.get());
        break;
      }
      case ChildOutput::Kind::Replacing:
        replaced[k].emplace(file, output.file.string());
        sources[k] = aboveStandard(replaced[k]->descriptor());
        break;
    }
    if (sources[k].get() < 0) {
      throw OutputError("cannot write " + file.string() + " for " + ending.name + ": " + reason(errno));
    }
  }
  for (int channel = STDIN_FILENO; channel <= STDERR_FILENO; ++channel) {
    const int source = sources[static_cast<std::size_t>(channel)].get();
    if (failed == 0 && source >= 0) failed = posix_spawn_file_actions_adddup2(actions.get(), source, channel);
  }
  // Nothing of this process but the three channels: another thread's files,
  // opened without close-on-exec, stay out of the child too.
  if (failed == 0) failed = posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
  if (failed != 0) throw std::runtime_error("cannot prepare " + ending.name + ": " + reason(failed));

  std::vector<std::string> texts{run.program.string()};
  texts.insert(texts.end(), run.arguments.begin(), run.arguments.end());
  std::vector<char*> argv;
  for (std::string& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);

  // The program is found from this process's directory, not the child's.
  const fs::path program = fs::absolute(run.program);
  Spawned child;
  failed = posix_spawn(child.place(), program.c_str(), actions.get(), nullptr, argv.data(), environ);
  if (failed != 0) throw std::runtime_error("cannot start " + run.program.string() + ": " + reason(failed));
  bool overTime = false;
  const int status = waitFor(child, run.timeLimit, ending.name, overTime);
  // A child that ended by a signal sent on to it ends the caller by it; its
  // replaced outputs keep what they held.
  throwIfInterrupted();
  if (overTime) ending.overTime = run.timeLimit;
  if (WIFSIGNALED(status)) {
    ending.signal = WTERMSIG(status);
    return ending;
  }
  ending.status = WEXITSTATUS(status);
  for (std::optional<ReplacingFile>& file : replaced) {
    if (file) file->commit();
  }
  return ending;
}

fs::path programBeside(std::string_view name) {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) throw std::runtime_error("cannot find this program's own directory: " + error.message());
  const fs::path program = self.parent_path() / name;
  if (::access(program.c_str(), X_OK) != 0) {
    throw std::runtime_error(std::string(name) + " is not beside " + self.filename().string() + " (" +
                             program.string() + "): build it with the tools");
  }
  return program;
}

}  // namespace wgindex::tools
