#include "tools/common/interruption.hpp"

#include <signal.h>

#include <array>

namespace wgindex::tools {
namespace {

constexpr std::array<int, 4> INTERRUPTIONS = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

volatile sig_atomic_t noted = 0;
volatile sig_atomic_t child = 0;
int depth = 0;
std::array<struct sigaction, INTERRUPTIONS.size()> found{};

void note(int signal) {
  if (noted == 0) noted = signal;
  if (child > 0) ::kill(static_cast<pid_t>(child), signal);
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
  if (--depth > 0) return;
  for (std::size_t k = 0; k < INTERRUPTIONS.size(); ++k) ::sigaction(INTERRUPTIONS[k], &found[k], nullptr);
  if (noted != 0) dieOf(noted);
}

void throwIfInterrupted() {
  if (noted != 0) throw Interrupted{noted};
}

void forwardInterruptionTo(pid_t target) { child = target; }

}  // namespace wgindex::tools
