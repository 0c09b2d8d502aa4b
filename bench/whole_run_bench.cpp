// The maximal run, end to end: 2000 samples of a noisy mode profile, the
// increment equal to the sample spacing, the widest range the arrays allow
// (points 1 to 2000) and answers that always go on. The program runs as the
// user runs it, a process in its own directory with the answers piped in;
// reported beside the time are the pattern moves the fit made and the peak
// resident memory of the process, as GNU time (/usr/bin/time) gives it.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "tests/support/child_process.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int SAMPLES = 2000;
constexpr double SPACING = 0.05;  // um
constexpr double CENTRE = 50.0, WIDTH = 5.0, NOISE = 0.002;

fs::path prepareRunDirectory() {
  const fs::path dir = fs::temp_directory_path() / "wgindex-bench-maximal";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "xdat") << SPACING << "\n100\n" << SAMPLES
                              << "\n0.6328\n2.2\n0.0\n0.0001\n20\n30\n0.0000001\n0.0000001\n0.0001\n0.0001\n";
  std::mt19937 generator(2027u);
  std::normal_distribution<double> noise(0.0, NOISE);
  std::ofstream samples(dir / "dfield.dat");
  char line[32];
  for (int i = 1; i <= SAMPLES; ++i) {
    const double z = (i * SPACING - CENTRE) / WIDTH;
    std::snprintf(line, sizeof line, "%.6e\n", 
                  std::exp(-2.0 * z * z) * std::fabs(1.0 + noise(generator)));
    samples << line;
  }
  std::ofstream answers(dir / "answers.txt");
  answers << "1\n0.0001\n" << SPACING << "\n1\n2000\n";
  for (int k = 0; k < 11; ++k) answers << "1\n";
  return dir;
}

struct Outcome {
  double seconds;
  long peakKilobytes;
};

// The program's peak memory as GNU time gives it: a child started by
// posix_spawn shares this process's memory until its exec, and the kernel
// would count this process's peak as the child's.
constexpr const char* GNU_TIME = "/usr/bin/time";

Outcome runOnce(const fs::path& dir) {
  wgindex::testing::ChildSetup setup;
  setup.argv = {GNU_TIME, "-f", "%M", "-o", "peak_kB.txt", WGINDEX_PROGRAM};
  setup.directory = dir;
  setup.in = wgindex::testing::Channel::file("answers.txt", O_RDONLY);
  setup.out = wgindex::testing::Channel::file("console.txt", O_WRONLY | O_CREAT | O_TRUNC);
  setup.err = wgindex::testing::Channel::inherited();
  const wgindex::testing::Ending ended = wgindex::testing::runChild(setup);
  if (ended.status != 0) std::abort();
  long peak = 0;
  std::ifstream(dir / "peak_kB.txt") >> peak;
  return {std::chrono::duration<double>(ended.took).count(), peak};
}

// The count the run's last iteration line shows.
int patternMoves(const fs::path& dir) {
  std::ifstream console(dir / "console.txt");
  std::string line;
  int moves = -1;
  while (std::getline(console, line)) {
    const auto at = line.find("number of iterations");
    if (at != std::string::npos) moves = std::atoi(line.c_str() + at + 20);
  }
  return moves;
}

void BM_MaximalRun(benchmark::State& state) {
  if (::access(GNU_TIME, X_OK) != 0) {
    state.SkipWithError("needs GNU time (/usr/bin/time)");
    return;
  }
  const fs::path dir = prepareRunDirectory();
  long peak = 0;
  for (auto _ : state) {
    const Outcome o = runOnce(dir);
    state.SetIterationTime(o.seconds);
    peak = std::max(peak, o.peakKilobytes);
  }
  state.counters["pattern_moves"] = patternMoves(dir);
  state.counters["peak_rss_kB"] = static_cast<double>(peak);
  fs::remove_all(dir);
}
BENCHMARK(BM_MaximalRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
