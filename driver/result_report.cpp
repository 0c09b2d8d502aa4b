#include "driver/result_report.hpp"

#include "numeric/floating_point.hpp"
#include "numeric/math_functions.hpp"
#include "textio/write_formatted.hpp"
#include "textio/write_free.hpp"

namespace wgindex {
namespace {

constexpr int CONSOLE = 6;
constexpr int INDEX_PROFILE = 18;  // indy.dat

constexpr FormatStep RESULT_LINE_FORMAT[] = {
    textStep(" "), fixedField(10, 7), groupOpen(3), skipStep(3), fixedField(10, 7), groupClose()};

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
  writeFree(CONSOLE, {IoItem::of(std::string_view(" center of  refractive  distrib.  substrat "))});
  writeFree(CONSOLE, {IoItem::of(std::string_view(" distrib    index diff. lenght    refract-inx "))});
  writeFree(CONSOLE, {IoItem::of(std::string_view("  [um]                  [um]              "))});
  writeFormatted(CONSOLE, RESULT_LINE_FORMAT,
                 {IoItem::of(g(4)), IoItem::of(g(2)), IoItem::of(widthFit), IoItem::of(g(1))});
  for (int32_t i = run.nn1; i <= run.nn2; ++i) {
    const float nModel = fittedModel(g, run.xSmooth(i));
    writeFree(INDEX_PROFILE,
              {IoItem::of(run.xSmooth(i)), IoItem::of(round32(ext(run.deltaN(i)) * 1000.0L)),
               IoItem::of(round32(ext(nModel) * 1000.0L))});
  }
}

}  // namespace wgindex
