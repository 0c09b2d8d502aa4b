#pragma once
// The abnormal ends of a run that the numerics themselves can cause, and the
// one way out that every abnormal end takes.
//
// mathError writes the report of a floating-point exception (M6101 invalid,
// M6103 division by zero, M6104 overflow: exit status 129, 131, 132) or of a
// failed mathematical function (M6201 square root of a negative argument,
// M6203 exponential overflow: status 1) to standard error, then ends the
// process through exitRun.
//
// exitRun runs the closer that the run's file layer has registered (its
// buffered records are written, the console's pending line end goes out) and
// ends the process with the given status. A second failure while a run is
// ending (a trap in the closing, say) ends the process at once with the status
// of the first.
//
// catchEndingSignals makes SIGINT, SIGTERM and SIGHUP end the run as an error
// does, without a report: the closer writes out every buffered record, and the
// process then dies of that signal (its default action restored and the signal
// raised again), so that a calling shell or script sees what happened. A
// signal that the run was started with ignored stays ignored. While an
// EndingSignalsHeld exists, such a signal waits, and it takes effect when the
// last one goes: records change hands inside, and the closer must find every
// buffer holding whole records. A signal during an end under way is left to
// that end. endingSignalWaits says that such a signal has come and waits:
// a write that is itself waiting (a console that takes no more bytes) gives
// up, so that the signal is not held back by the wait. endingBySignal says
// that the closer runs for a signal: it then waits only a bounded time for a
// console that takes no bytes.
//
// Everything here uses only async-signal-safe calls: mathError runs in the
// SIGFPE handler, the closer in the handler of the ending signals.

#include <string_view>

namespace wgindex {

enum class MathError { Invalid, DivideByZero, Overflow, SqrtDomain, ExpOverflow };

[[noreturn]] void mathError(MathError error);

// Registered once by the layer that owns the open files; nothing by default.
using RunCloser = void (*)();
void setRunCloser(RunCloser closer);

// Marks the run as ending; a second call ends the process with `status`.
void enterEnding(int status);
[[noreturn]] void exitRun(int status);

void catchEndingSignals();

bool endingSignalWaits();
bool endingBySignal();

class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
};

// A report assembled in fixed storage and written to standard error with one
// write(2), so that it stays whole; texts beyond its capacity are cut.
class ErrorReport {
 public:
  ErrorReport& operator<<(std::string_view text);
  ErrorReport& digits4(int number);  // four decimal digits, leading zeros kept
  void send() const;

 private:
  static constexpr int CAPACITY = 512;
  char chars_[CAPACITY];
  int length_ = 0;
};

}  // namespace wgindex
