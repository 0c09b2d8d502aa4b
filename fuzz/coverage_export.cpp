// The child side of the whole-run target: the run's coverage counters are
// copied into the shared memory that the fuzzer passes down (its descriptor in
// WGINDEX_COVERAGE_FD) when the process ends. Every end of a run goes through
// _exit, which the link of this program routes here; a normal return from main
// goes through exit and the handler below. Without the variable the program
// runs as it always does.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The size the fuzzer maps; counters beyond it fold onto the start.
constexpr std::size_t SHARED_BYTES = 1 << 16;

uint8_t* counters = nullptr;
std::size_t counterCount = 0;
uint8_t* shared = nullptr;

void exportCoverage() {
  if (shared == nullptr) return;
  for (std::size_t i = 0; i < counterCount; ++i) {
    uint8_t& slot = shared[i % SHARED_BYTES];
    const unsigned sum = unsigned{slot} + counters[i];
    slot = static_cast<uint8_t>(sum < 255 ? sum : 255);  // hit counts, saturated
  }
}

}  // namespace

// Called by the instrumentation before main, once for the program's counters.
extern "C" void __sanitizer_cov_8bit_counters_init(uint8_t* start, uint8_t* stop) {
  counters = start;
  counterCount = static_cast<std::size_t>(stop - start);
  const char* fd = std::getenv("WGINDEX_COVERAGE_FD");
  if (fd == nullptr) return;
  void* map = ::mmap(nullptr, SHARED_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, std::atoi(fd), 0);
  if (map == MAP_FAILED) return;
  shared = static_cast<uint8_t*>(map);
  std::atexit(exportCoverage);
}

extern "C" [[noreturn]] void __real__exit(int status);

extern "C" [[noreturn]] void __wrap__exit(int status) {
  exportCoverage();
  __real__exit(status);
}
