/*
 * Decides from the argument list alone whether the program runs: a negative result lets main go
 * on, and any other result is the status it exits with. The two recognised options print to
 * standard output and share one check that the text was really delivered, while everything else
 * gets the usage line on standard error and status 2.
 */
#include "driver/command_line.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace wgindex {
namespace {

constexpr const char* HELP =
    "wgindex - refractive-index profile of a planar waveguide from its mode profile\n"
    "\n"
    "Run it without arguments in the directory that holds the measurement:\n"
    "  xdat        run description, 13 lines: sample spacing [um], depth [um],\n"
    "              number of samples (columns 1-4), wavelength [um], substrate\n"
    "              index, start values of baseline, index difference, width [um]\n"
    "              and centre [um], then their search steps\n"
    "  dfield.dat  the measured samples, one per line (intensities or fields)\n"
    "It asks: intensities(1)/field(0), the smoothing parameter s, the new\n"
    "increment [um], the range nn1 and nn2 of smoothed points to fit, and every\n"
    "100 pattern moves whether to go on (0 stops). It writes\n"
    "  dfiel.dat   the samples as read, with their positions\n"
    "  splin.dat   measured and smoothed profile side by side\n"
    "  indy.dat    position, reconstructed and fitted index difference x 1000\n"
    "Missing files are created empty; existing output files are replaced.\n"
    "\n"
    "Answers can be piped from a file, one per line:\n"
    "  wgindex < answers.txt > console.txt\n"
    "\n"
    "Options (no files are opened): --help, --version\n";

constexpr const char* USAGE =
    "usage: wgindex (no arguments; run it where xdat and dfield.dat are; wgindex --help)\n";

// The answer counts only if it reached standard output: a full disk or a
// closed pipe is a failure, reported with its reason.
int answered() {
  // Standard output is buffered, so a failed write may show only at the flush; ferror also catches
  // one that failed earlier, after which the flush itself can succeed.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "wgindex: cannot write standard output: %s\n",
               errno != 0 ? std::strerror(errno) : "a write failed");
  return 1;
}

}  // namespace

int answerCommandLine(int argc, char** argv) {
  // argc can be 0 when a process is started with an empty argument vector, so argv[1] is touched
  // only beyond this line.
  if (argc <= 1) return -1;
  // An option counts only as the sole argument: "--help x" has argc 3 and ends at the usage line.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(HELP, stdout);
    return answered();
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("wgindex %s\n", WGINDEX_VERSION);
    return answered();
  }
  std::fputs(USAGE, stderr);
  return 2;
}

}  // namespace wgindex
