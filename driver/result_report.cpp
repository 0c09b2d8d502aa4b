#include "driver/result_report.hpp"

#include "numeric/floating_point.hpp"
#include "numeric/math_functions.hpp"
#include "runfiles/dialogue.hpp"
#include "runfiles/reconstruction_rules.hpp"
#include "runfiles/run_files.hpp"
#include "textio/write_formatted.hpp"
#include "textio/write_free.hpp"

namespace wgindex {
namespace {

constexpr int CONSOLE = runfiles::CONSOLE_OUTPUT;
constexpr int INDEX_PROFILE = runfiles::INDEX_PROFILE.unit;

// The fitted model at one point. The square of the distance multiplies the
// unrounded distance by its 32-bit value and stays extended into the product
// with the width coefficient; only that exponent is stored.
float fittedModel(const GaussVector& g, float x) {
  const long double t = ext(x) - g(4);
  const long double square = t * ext(round32(t));
  const float exponent = round32(square * g(3));
  return round32(g(1) + ext(g(2)) * checkedExp(-ext(exponent)));
}

}  // namespace

void reportResult(const RunState& run) {
  const GaussVector& g = run.gaussParam;
  const float widthFit = round32(1.0L / checkedSqrt(g(3)));
  for (std::string_view heading : runfiles::RESULT_HEADING) writeFree(CONSOLE, {IoItem::of(heading)});
  writeFormatted(CONSOLE, runfiles::RESULT_LINE,
                 {IoItem::of(g(4)), IoItem::of(g(2)), IoItem::of(widthFit), IoItem::of(g(1))});
  for (int32_t i = run.nn1; i <= run.nn2; ++i) {
    const float nModel = fittedModel(g, run.xSmooth(i));
    writeFree(INDEX_PROFILE,
              {IoItem::of(run.xSmooth(i)), IoItem::of(round32(ext(run.deltaN(i)) * runfiles::RECORD_INDEX_SCALE)),
               IoItem::of(round32(ext(nModel) * runfiles::RECORD_INDEX_SCALE))});
  }
}

}  // namespace wgindex
