#include "numeric/run_exit.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace wgindex {
namespace {

constexpr int STANDARD_ERROR = 2;

RunCloser runCloser = nullptr;
// Read and set in the signal handlers too.
volatile std::sig_atomic_t ending = 0;

constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
volatile std::sig_atomic_t heldDepth = 0;  // EndingSignalsHeld alive
volatile std::sig_atomic_t heldSignal = 0;  // an ending signal that waits for them
volatile std::sig_atomic_t bySignal = 0;    // the closer runs for an ending signal

struct MathReport {
  std::string_view number;
  std::string_view message;
  int status;
};

MathReport mathReport(MathError error) {
  switch (error) {
    case MathError::Invalid: return {"M6101", "floating-point error: invalid", 129};
    case MathError::DivideByZero: return {"M6103", "floating-point error: divide by 0", 131};
    case MathError::Overflow: return {"M6104", "floating-point error: overflow", 132};
    case MathError::SqrtDomain: return {"M6201", "sqrt: DOMAIN error", 1};
    case MathError::ExpOverflow: return {"M6203", "exp: OVERFLOW error", 1};
  }
  return {"M6100", "", 1};
}

// The closer leaves only whole records; the caller then sees the signal itself.
[[noreturn]] void dieOf(int number) {
  ending = 1;
  bySignal = 1;
  if (runCloser != nullptr) runCloser();
  struct sigaction defaultAction = {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(number, &defaultAction, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
  ::_exit(128 + number);  // the default action of every ending signal ends the process first
}

void onEndingSignal(int number) {
  if (ending != 0) return;
  if (heldDepth > 0) {
    heldSignal = number;
    return;
  }
  dieOf(number);
}

}  // namespace

ErrorReport& ErrorReport::operator<<(std::string_view text) {
  for (char c : text) {
    if (length_ < CAPACITY) chars_[length_++] = c;
  }
  return *this;
}

ErrorReport& ErrorReport::digits4(int number) {
  char d[4];
  for (int i = 3; i >= 0; --i) {
    d[i] = static_cast<char>('0' + number % 10);
    number /= 10;
  }
  return *this << std::string_view(d, 4);
}

void ErrorReport::send() const {
  const char* p = chars_;
  std::size_t left = static_cast<std::size_t>(length_);
  while (left > 0) {
    const ssize_t n = ::write(STANDARD_ERROR, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void setRunCloser(RunCloser closer) { runCloser = closer; }

void enterEnding(int status) {
  if (ending != 0) ::_exit(status);
  ending = 1;
}

void exitRun(int status) {
  if (runCloser != nullptr) runCloser();
  ::_exit(status);
}

void catchEndingSignals() {
  struct sigaction action = {};
  action.sa_handler = onEndingSignal;
  // Not restarted: a write that waits (a console nobody reads) sees the
  // signal that waits for it, and gives up (textio/unit.cpp).
  action.sa_flags = 0;
  sigemptyset(&action.sa_mask);
  for (int number : ENDING_SIGNALS) sigaddset(&action.sa_mask, number);
  for (int number : ENDING_SIGNALS) {
    struct sigaction before;
    if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(number, &action, nullptr);
  }
  // A file grown beyond the process's size limit then fails its write, which
  // the run reports as a full disk, instead of killing the run in the middle
  // of a record.
  signal(SIGXFSZ, SIG_IGN);
}

bool endingSignalWaits() { return heldSignal != 0 && ending == 0; }

bool endingBySignal() { return bySignal != 0; }

EndingSignalsHeld::EndingSignalsHeld() {
  heldDepth = heldDepth + 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

EndingSignalsHeld::~EndingSignalsHeld() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  heldDepth = heldDepth - 1;
  if (heldDepth == 0 && heldSignal != 0 && ending == 0) dieOf(heldSignal);
}

void mathError(MathError error) {
  const MathReport what = mathReport(error);
  enterEnding(what.status);
  ErrorReport report;
  report << "\r\nrun-time error " << what.number << ": MATH\r\n- " << what.message << "\r\n";
  report.send();
  exitRun(what.status);
}

}  // namespace wgindex
