// Formatted input with integer fields on arbitrary bytes. The first byte
// chooses the statement: mostly the run's own (one integer field of width 4),
// otherwise one to three fields of width 1 to 8 with skips and text steps
// between them, and one to four items (more items than fields start the format
// again on the next line). The rest are the input lines, read statement after
// statement until one ends with an error. Besides the sanitizers' checks: the
// floating-point traps are on while the reader works, and every statement ends
// with 0 or one of its error numbers.

#include <cfenv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "tests/support/string_source.hpp"
#include "numeric/floating_point.hpp"
#include "textio/format.hpp"
#include "textio/io_item.hpp"
#include "textio/read_formatted.hpp"

namespace {

using wgindex::FormatStep;
using wgindex::IoItem;

constexpr int MAX_ITEMS = 4;
constexpr int MAX_STEPS = 9;  // three fields, each with a skip and a text before it
constexpr FormatStep RUN_FORMAT[] = {wgindex::integerField(4)};

struct Statement {
  FormatStep steps[MAX_STEPS];
  int stepCount = 0;
  int itemCount = 1;
};

Statement chooseStatement(uint8_t shape, uint8_t widths) {
  Statement s;
  if (shape < 128) {
    s.steps[s.stepCount++] = RUN_FORMAT[0];
    return s;
  }
  const int fields = 1 + (shape & 3) % 3;
  for (int f = 0; f < fields; ++f) {
    if ((shape >> (2 + f)) & 1) s.steps[s.stepCount++] = wgindex::skipStep(1 + f);
    if ((shape >> 5) & 1) s.steps[s.stepCount++] = wgindex::textStep(" x");
    s.steps[s.stepCount++] = wgindex::integerField(1 + ((widths >> (2 * f)) & 7));
  }
  s.itemCount = 1 + (widths >> 6);
  return s;
}

bool isStatementResult(int error) {
  return error == 0 || error == 6100 || error == 6101 || error == 6501;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const Statement statement = chooseStatement(data[0], data[1]);
  wgindex::testing::StringSource source(
      std::string(reinterpret_cast<const char*>(data) + 2, size - 2));

  int32_t values[MAX_ITEMS];
  IoItem items[MAX_ITEMS];
  for (int k = 0; k < statement.itemCount; ++k) items[k] = IoItem::into(values[k]);

  wgindex::enableFloatingPointTraps();
  // Each statement consumes at least one line, so the input runs out.
  for (int error = 0; error == 0;) {
    error = wgindex::readFormatted(
        source, std::span(statement.steps, static_cast<std::size_t>(statement.stepCount)),
        std::span(items, static_cast<std::size_t>(statement.itemCount)));
    if (!isStatementResult(error)) {
      std::fprintf(stderr, "read_formatted_fuzzer: unexpected statement result %d\n", error);
      std::abort();
    }
  }
  fedisableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  std::feclearexcept(FE_ALL_EXCEPT);
  return 0;
}
