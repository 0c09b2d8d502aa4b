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
// Everything here uses only async-signal-safe calls: mathError runs in the
// SIGFPE handler.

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
