#pragma once
// Ctrl-C (SIGINT), SIGTERM and SIGHUP while a tool holds something it must not
// leave behind: the calibration's scratch directories, a file half written,
// a run directory being staged. SIGPIPE, a reader of the tool's output that
// went away, is one of them: the write that met it fails (EPIPE) instead, and
// the tool dies of SIGPIPE once it has undone what it held, as it would
// have at once without a guard.
//
// While an InterruptionGuard lives, these signals wait: the first one is
// noted, and sent on to the child the tool is waiting for
// (forwardInterruptionTo), so that the child ends too. When the outermost
// guard goes, the tool dies of that signal (its default action restored and
// the signal raised), so that a calling shell sees 130, 143 or 129: by then
// everything made under the guard has been undone by its owners.
// throwIfInterrupted() lets a long task stop early: it throws Interrupted
// when a signal has been noted. Interrupted is no std::exception, so that no
// catch of failures on the way (a copy of the calibration that fails is
// counted and skipped) takes it for one; it unwinds to the guard.
//
// A signal the tool was started with ignored (nohup) stays ignored.

#include <sys/types.h>

namespace wgindex::tools {

struct Interrupted {
  int signal;
};

class InterruptionGuard {
 public:
  InterruptionGuard();
  ~InterruptionGuard();
  InterruptionGuard(const InterruptionGuard&) = delete;
  InterruptionGuard& operator=(const InterruptionGuard&) = delete;
};

void throwIfInterrupted();

// The child to send a noted signal to; 0 for none.
void forwardInterruptionTo(pid_t child);

}  // namespace wgindex::tools
