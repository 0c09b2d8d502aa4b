#pragma once
// Extended-precision arithmetic and its exceptions.
//
// All real arithmetic of a run is carried out in the x87 80-bit format (64-bit
// significand, round to nearest); a value is rounded to a 32-bit float only where
// it is stored into a named value. Invalid operation, division by zero and
// overflow (also overflow on that store) end the run at once with their report;
// underflow and inexact results pass.

#include <cfenv>

namespace wgindex {

// Widens a stored 32-bit value for extended arithmetic (exact).
inline long double ext(float v) { return v; }

// Rounds an extended value to a 32-bit float, the one rounding of a store.
// An x87 overflow on the store is only flagged by the instruction itself and
// delivered at the next x87 instruction; the fwait delivers it here, before the
// stored value can reach any record.
inline float round32(long double v) {
  float f = static_cast<float>(v);
  asm volatile("fwait" : "+m"(f));
  return f;
}

// Unmasks invalid operation, division by zero and overflow and installs the
// handler that reports them (M6101, M6103, M6104) and ends the run.
void enableFloatingPointTraps();

// Delivers any pending x87 exception now. Called before a record is written, so
// that a failed operation is reported before anything that follows it appears.
inline void deliverPendingException() { asm volatile("fwait" ::: "memory"); }

// Masks the traps for the lifetime of the scope, for library calls (text to
// number conversion) that may raise flags internally; the flags they leave are
// cleared before the traps come back.
class TrapsOff {
 public:
  TrapsOff();
  ~TrapsOff();
  TrapsOff(const TrapsOff&) = delete;
  TrapsOff& operator=(const TrapsOff&) = delete;

 private:
  std::fenv_t saved_;
};

}  // namespace wgindex
