#pragma once
// The calibration's progress on standard error. report(simulation, done,
// copies) is told when a simulation starts (done 0) and after each copy of it
// that ended. On a terminal it draws a bar on one line, redrawn, with the
// time this simulation still needs at the pace of its copies so far
// ("calibration: simulation 3, 12 of 40 copies [######              ] 2 s
// left"), ended when the calibration is; otherwise, for a log or a parent
// process, it writes a line per simulation when its copies are done
// ("calibration: simulation 3, 40 copies in 1.4 s"). The number of
// simulations is not known beforehand: the search decides it, so the time
// left is that of the simulation under way.

#include <unistd.h>

#include <chrono>

namespace wgindex::refit {

class CalibrationProgress {
 public:
  CalibrationProgress() : terminal_(::isatty(STDERR_FILENO) == 1) {}
  ~CalibrationProgress();
  CalibrationProgress(const CalibrationProgress&) = delete;
  CalibrationProgress& operator=(const CalibrationProgress&) = delete;

  void report(int simulation, int done, int copies);

 private:
  using Clock = std::chrono::steady_clock;

  bool terminal_;
  bool open_ = false;  // a bar stands on the terminal's line
  Clock::time_point started_;  // of the simulation under way
};

}  // namespace wgindex::refit
