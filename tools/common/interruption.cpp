#include "tools/common/interruption.hpp"

#include <signal.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <stdexcept>

namespace wgindex::tools {
namespace {

constexpr std::array<int, 4> INTERRUPTIONS = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Read and written by the signal handler: lock-free atomics, which a handler
// may touch, and which threads see alike.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);
std::atomic<int> noted{0};
// The children being waited for; 0 marks a free place.
std::array<std::atomic<pid_t>, MAX_WAITED_CHILDREN> children{};

// The guards' nesting and the handlers they replaced, kept by one thread at a time.
std::mutex guarding;
int depth = 0;
std::array<struct sigaction, INTERRUPTIONS.size()> found{};

void note(int signal) {
  const int saved = errno;
  int none = 0;
  noted.compare_exchange_strong(none, signal);
  for (const std::atomic<pid_t>& child : children) {
    const pid_t pid = child.load();
    if (pid > 0) ::kill(pid, signal);
  }
  errno = saved;
}

[[noreturn]] void dieOf(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  // The default action of these signals ends the process: this is not reached.
  ::_exit(128 + signal);
}

}  // namespace

InterruptionGuard::InterruptionGuard() {
  const std::lock_guard<std::mutex> lock(guarding);
  if (depth++ > 0) return;
  struct sigaction action{};
  action.sa_handler = note;
  sigemptyset(&action.sa_mask);
  // A wait for the child goes on after the signal: the child ends by it.
  action.sa_flags = SA_RESTART;
  for (std::size_t k = 0; k < INTERRUPTIONS.size(); ++k) {
    ::sigaction(INTERRUPTIONS[k], nullptr, &found[k]);
    if (found[k].sa_handler != SIG_IGN) ::sigaction(INTERRUPTIONS[k], &action, nullptr);
  }
}

InterruptionGuard::~InterruptionGuard() {
  const std::lock_guard<std::mutex> lock(guarding);
  if (--depth > 0) return;
  for (std::size_t k = 0; k < INTERRUPTIONS.size(); ++k) ::sigaction(INTERRUPTIONS[k], &found[k], nullptr);
  if (noted.load() != 0) dieOf(noted.load());
}

void throwIfInterrupted() {
  const int signal = noted.load();
  if (signal != 0) throw Interrupted{signal};
}

ChildInReach::ChildInReach(pid_t child) {
  for (std::atomic<pid_t>& place : children) {
    pid_t free = 0;
    if (place.compare_exchange_strong(free, child)) {
      place_ = &place;
      break;
    }
  }
  // No signal could reach it: its owner must not leave it to run unattended.
  if (place_ == nullptr) throw std::logic_error("more children waited for at once than MAX_WAITED_CHILDREN");
  // A signal noted before the child had its place.
  const int signal = noted.load();
  if (signal != 0) ::kill(child, signal);
}

ChildInReach::~ChildInReach() { place_->store(0); }

}  // namespace wgindex::tools
