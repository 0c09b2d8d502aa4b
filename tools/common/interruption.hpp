#pragma once
// Ctrl-C (SIGINT), SIGTERM and SIGHUP while a tool holds something it must not
// leave behind: the calibration's scratch directories, a file half written,
// a run directory being staged. SIGPIPE, a reader of the tool's output that
// went away, is one of them: the write that met it fails (EPIPE) instead, and
// the tool dies of SIGPIPE once it has undone what it held, as it would
// have at once without a guard.
//
// While an InterruptionGuard lives, these signals wait: the first one is
// noted, and sent on to every child the tool is waiting for (ChildInReach),
// so that the children end too. When the outermost guard goes, the tool dies
// of that signal (its default action restored and the signal raised), so that
// a calling shell sees 130, 143 or 129: by then everything made under the
// guard has been undone by its owners. Guards may be made and dropped on
// several threads at once.
// throwIfInterrupted() lets a long task stop early: it throws Interrupted
// when a signal has been noted. Interrupted is no std::exception, so that no
// catch of failures on the way (a copy of the calibration that fails is
// counted and skipped) takes it for one; it unwinds to the guard.
//
// ChildInReach(child) puts a child among those a noted signal is sent on to,
// for as long as it lives; a signal noted before it was made is sent at once.
// Several threads may each hold one for a child of their own, up to
// MAX_WAITED_CHILDREN at once (one more throws std::logic_error: callers
// bound their threads by it). Its owner (child_process.hpp's runChild) drops
// it once the child has ended and before it reaps the child, so that a signal
// is never sent to a process that took over its number.
//
// A signal the tool was started with ignored (nohup) stays ignored.

#include <sys/types.h>

#include <atomic>
#include <cstddef>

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

inline constexpr std::size_t MAX_WAITED_CHILDREN = 256;

class ChildInReach {
 public:
  explicit ChildInReach(pid_t child);
  ~ChildInReach();
  ChildInReach(const ChildInReach&) = delete;
  ChildInReach& operator=(const ChildInReach&) = delete;

 private:
  std::atomic<pid_t>* place_ = nullptr;
};

}  // namespace wgindex::tools
