#include "numeric/floating_point.hpp"

#include <csignal>

#include "numeric/run_exit.hpp"

namespace wgindex {
namespace {

// Synchronous: the failing instruction itself (or the next x87 instruction
// after it) raised the signal. The handler never returns, so the instruction is
// not retried; the report and the closing of the units use only write(2).
void onFloatingPointTrap(int, siginfo_t* info, void*) {
  switch (info->si_code) {
    case FPE_FLTDIV:
    case FPE_INTDIV:
      mathError(MathError::DivideByZero);
    case FPE_FLTOVF:
    case FPE_INTOVF:
      mathError(MathError::Overflow);
    default:
      mathError(MathError::Invalid);
  }
}

}  // namespace

void enableFloatingPointTraps() {
  struct sigaction action = {};
  action.sa_sigaction = onFloatingPointTrap;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
  // A flag left set while its trap was masked would fire as soon as the trap is
  // unmasked.
  std::feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
}

TrapsOff::TrapsOff() { std::feholdexcept(&saved_); }

TrapsOff::~TrapsOff() {
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetenv(&saved_);
}

}  // namespace wgindex
