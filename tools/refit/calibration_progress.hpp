#pragma once
// The calibration's progress on standard error, one report per copy the
// program ran: on a terminal a bar on one line, redrawn ("calibration:
// simulation 3, copy 12 of 20 [############        ]") and ended when the
// calibration is; otherwise, for a log or a parent process, a line per copy
// ("calibration: simulation 3, copy 12 of 20"). The number of simulations is
// not known beforehand: the search decides it.

#include <unistd.h>

namespace wgindex::refit {

class CalibrationProgress {
 public:
  CalibrationProgress() : terminal_(::isatty(STDERR_FILENO) == 1) {}
  ~CalibrationProgress();
  CalibrationProgress(const CalibrationProgress&) = delete;
  CalibrationProgress& operator=(const CalibrationProgress&) = delete;

  void report(int simulation, int copy, int copies);

 private:
  bool terminal_;
  bool open_ = false;  // a bar stands on the terminal's line
};

}  // namespace wgindex::refit
