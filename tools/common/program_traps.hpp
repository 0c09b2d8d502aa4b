#pragma once
// The program's numerics run inside a tool under the traps the program runs
// under.
//
// The program computes with traps for an invalid operation, a division by
// zero and an overflow, and its numerics rely on them: the smoothing's Newton
// iteration is bounded only because every value it compares is finite (each
// pass that goes on stores a larger sum of squares, not above s), and a value
// that is not would make it go on for ever. A tool that runs that code (the
// advisor lays the program's smoothed grid) runs it through
// withProgramTraps(what, body): body runs with the three traps on, and the
// first one that fires ends it at once with ProgramArithmeticError, "WHAT
// ends in an overflow, where a run ends with M6104" (a division by zero:
// M6103; an invalid operation: M6101; the program's own numbers, see
// numeric/run_exit.hpp), whose ending() is the text after "ends in ", for a
// tool that says in its own words what was run. The floating-point state and
// the handler of SIGFPE are as before afterwards, either way.
//
// body is left by a jump out of the signal handler, so between its start and
// any operation that may trap it may not own anything that needs a
// destructor: it works on storage made before it, as the program's smoothing
// works on fixed arrays.

#include <stdexcept>
#include <string>

namespace wgindex::tools {

class ProgramArithmeticError : public std::runtime_error {
 public:
  ProgramArithmeticError(const std::string& what, const std::string& ending)
      : std::runtime_error(what + " ends in " + ending), ending_(ending) {}

  const std::string& ending() const { return ending_; }

 private:
  std::string ending_;
};

void runUnderProgramTraps(const std::string& what, void (*body)(void*), void* context);

template <class Body>
void withProgramTraps(const std::string& what, Body& body) {
  runUnderProgramTraps(what, [](void* context) { (*static_cast<Body*>(context))(); }, &body);
}

}  // namespace wgindex::tools
