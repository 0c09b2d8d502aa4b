// Free-form input statements on arbitrary bytes. The first byte chooses the
// statement (one to four items, each a real or an integer); the rest are the
// input lines, read statement after statement until one ends with an error.
// Besides the sanitizers' checks: the floating-point traps are on while the
// reader works, so a trap outside its guarded conversion ends the process;
// every statement ends with 0 or one of its error numbers; a real item either
// keeps its contents or receives a finite value.

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <span>
#include <string>

#include "tests/support/string_source.hpp"
#include "numeric/floating_point.hpp"
#include "textio/io_item.hpp"
#include "textio/read_free.hpp"

namespace {

using wgindex::IoItem;

constexpr int MAX_ITEMS = 4;
constexpr float KEPT = 123.25f;  // what the items hold before each statement
constexpr int32_t KEPT_INTEGER = -77;

// 0, or an error number of a free-form statement on a source that never fails.
constexpr int STATEMENT_RESULTS[] = {0, 6100, 6101, 6102, 6103, 6104, 6501, 6502, 6503, 6504};

bool isStatementResult(int error) {
  return std::find(std::begin(STATEMENT_RESULTS), std::end(STATEMENT_RESULTS), error) !=
         std::end(STATEMENT_RESULTS);
}

[[noreturn]] void fault(const char* what, int detail) {
  std::fprintf(stderr, "read_free_fuzzer: %s (%d)\n", what, detail);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const uint8_t shape = data[0];
  const int count = 1 + (shape & 3);
  wgindex::testing::StringSource source(
      std::string(reinterpret_cast<const char*>(data) + 1, size - 1));

  float reals[MAX_ITEMS];
  int32_t integers[MAX_ITEMS];
  IoItem items[MAX_ITEMS];
  for (int k = 0; k < count; ++k) {
    const bool integer = ((shape >> (2 + k)) & 1) != 0;
    items[k] = integer ? IoItem::into(integers[k]) : IoItem::into(reals[k]);
  }

  wgindex::enableFloatingPointTraps();
  // Each statement consumes at least one line, so the input runs out.
  for (int error = 0; error == 0;) {
    for (int k = 0; k < count; ++k) {
      reals[k] = KEPT;
      integers[k] = KEPT_INTEGER;
    }
    error = wgindex::readFree(source, std::span(items, static_cast<std::size_t>(count)));
    if (!isStatementResult(error)) fault("unexpected statement result", error);
    for (int k = 0; k < count; ++k) {
      if (items[k].kind == IoItem::Kind::Real && !std::isfinite(reals[k]))
        fault("non-finite real", k);
    }
  }
  fedisableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  std::feclearexcept(FE_ALL_EXCEPT);
  return 0;
}
