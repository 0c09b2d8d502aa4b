/*
 * Prints progress to standard error, redrawing one line on a terminal, where the destructor adds
 * the closing newline if a bar was drawn.
 */
#include "tools/refit/calibration_progress.hpp"

#include <cstdio>
#include <string>

namespace wgindex::refit {
namespace {

constexpr int BAR_WIDTH = 20;

}  // namespace

CalibrationProgress::~CalibrationProgress() {
  if (open_) std::fputc('\n', stderr);
}

void CalibrationProgress::report(int simulation, int copy, int copies) {
  if (!terminal_) {
    std::fprintf(stderr, "calibration: simulation %d, copy %d of %d\n", simulation, copy, copies);
    return;
  }
  // Rounds down: copy 7 of 30 fills 4 of 20 places. A copy beyond copies would make the count of
  // blanks negative.
  const int filled = copies > 0 ? copy * BAR_WIDTH / copies : BAR_WIDTH;
  const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                          std::string(static_cast<std::size_t>(BAR_WIDTH - filled), ' ');
  std::fprintf(stderr, "\rcalibration: simulation %d, copy %d of %d [%s]", simulation, copy, copies, bar.c_str());
  std::fflush(stderr);
  open_ = true;
}

}  // namespace wgindex::refit
