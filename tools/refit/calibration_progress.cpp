#include "tools/refit/calibration_progress.hpp"

#include <cmath>
#include <cstdio>
#include <string>

namespace wgindex::refit {
namespace {

constexpr int BAR_WIDTH = 20;

}  // namespace

CalibrationProgress::~CalibrationProgress() {
  if (open_) std::fputc('\n', stderr);
}

void CalibrationProgress::report(int simulation, int done, int copies) {
  const Clock::time_point now = Clock::now();
  if (done == 0) started_ = now;
  const double elapsed = std::chrono::duration<double>(now - started_).count();
  if (!terminal_) {
    if (done == copies) {
      std::fprintf(stderr, "calibration: simulation %d, %d copies in %.1f s\n", simulation, copies, elapsed);
    }
    return;
  }
  const int filled = copies > 0 ? done * BAR_WIDTH / copies : BAR_WIDTH;
  const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                          std::string(static_cast<std::size_t>(BAR_WIDTH - filled), ' ');
  // At the pace of the copies so far; nothing to go by before the first,
  // whose place is kept blank over what the line showed before.
  char left[32] = "";
  if (done > 0) std::snprintf(left, sizeof left, "%4.0f s left", std::ceil(elapsed / done * (copies - done)));
  if (done == 0) std::snprintf(left, sizeof left, "%11s", "");
  // The count as wide as the total, so that the line never shrinks.
  const int width = static_cast<int>(std::to_string(copies).size());
  std::fprintf(stderr, "\rcalibration: simulation %d, %*d of %d copies [%s] %s", simulation, width, done, copies,
               bar.c_str(), left);
  std::fflush(stderr);
  open_ = true;
}

}  // namespace wgindex::refit
