#pragma once
// The ends of a run other than the normal one. Each writes its report to
// standard error, closes every unit as the normal end does (file buffers
// written, the console's pending line end written) and exits.
//
// runError: "run-time error Fnnnn: STATEMENT(unit)" and "- message", status 1.
// mathError: the floating-point reports M6101 (129), M6103 (131), M6104 (132)
//   and the function reports M6201, M6203 (1).
// refuseRun: a value that would reach beyond the capacity of the run's arrays;
//   one line naming the value and the bound, status 1.
// All three use only async-signal-safe calls: mathError runs in the SIGFPE
// handler.

#include <string_view>

namespace wgindex {

enum class Statement { Read, Write, Open, Close };
enum class MathError { Invalid, DivideByZero, Overflow, SqrtDomain, ExpOverflow };

[[noreturn]] void runError(int number, Statement statement, std::string_view unitName);
[[noreturn]] void mathError(MathError error);
[[noreturn]] void refuseRun(std::string_view message);

// The message text of an F-numbered error (empty when it has none).
std::string_view errorMessage(int number);

}  // namespace wgindex
