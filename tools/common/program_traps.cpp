#include "tools/common/program_traps.hpp"

#include <setjmp.h>
#include <signal.h>

#include <cfenv>

namespace wgindex::tools {
namespace {

sigjmp_buf* escape = nullptr;
volatile sig_atomic_t trapCode = 0;

// Synchronous: the failing instruction (or the x87 wait after it) raised the
// signal; returning would retry it, so the handler leaves by the jump.
void onTrap(int, siginfo_t* info, void*) {
  trapCode = info->si_code;
  siglongjmp(*escape, 1);
}

std::string whatTrapped(int code) {
  switch (code) {
    case FPE_FLTDIV:
    case FPE_INTDIV: return "a division by zero, where a run ends with M6103";
    case FPE_FLTOVF:
    case FPE_INTOVF: return "an overflow, where a run ends with M6104";
    default: return "an invalid operation, where a run ends with M6101";
  }
}

}  // namespace

void runUnderProgramTraps(const std::string& what, void (*body)(void*), void* context) {
  std::fenv_t saved;
  std::fegetenv(&saved);
  struct sigaction action{};
  struct sigaction previous{};
  action.sa_sigaction = onTrap;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigjmp_buf jump;
  escape = &jump;
  ::sigaction(SIGFPE, &action, &previous);
  // The mask of signals is restored by the jump: SIGFPE is blocked in the
  // handler.
  const bool trapped = sigsetjmp(jump, 1) != 0;
  if (!trapped) {
    // A flag left set while its trap was masked would fire at once.
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    body(context);
    // An x87 exception is delivered at the next wait: here, before the traps go.
    asm volatile("fwait" ::: "memory");
  }
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetenv(&saved);
  ::sigaction(SIGFPE, &previous, nullptr);
  escape = nullptr;
  if (trapped) throw ProgramArithmeticError(what, whatTrapped(trapCode));
}

}  // namespace wgindex::tools
