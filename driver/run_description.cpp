#include "driver/run_description.hpp"

#include "numeric/floating_point.hpp"
#include "textio/read_formatted.hpp"
#include "textio/read_free.hpp"

namespace wgindex {
namespace {

constexpr int XDAT = 19;

// The point count is read from columns 1 to 4 only.
constexpr FormatStep POINT_COUNT_FORMAT[] = {integerField(4)};

void readReal(float& value) { readFree(XDAT, {IoItem::into(value)}); }

}  // namespace

void readRunHead(RunState& run) {
  readReal(run.dx);
  readReal(run.guideDepth);
  readFormatted(XDAT, POINT_COUNT_FORMAT, {IoItem::into(run.npts)});
  readReal(run.lambda);
  readReal(run.nSub);
}

void readGaussStart(RunState& run) {
  for (int32_t j = 1; j <= 4; ++j) readReal(run.gaussParam(j));
  for (int32_t j = 1; j <= 4; ++j) readReal(run.gaussStep(j));
}

void convertWidth(RunState& run) {
  const float widthStart = run.gaussParam(3);
  // The quotient stays extended as the first factor; the second is its stored
  // 32-bit value.
  const long double inverse = 1.0L / widthStart;
  run.gaussParam(3) = round32(inverse * round32(inverse));
  run.gaussStep(3) = round32(ext(run.gaussStep(3)) / widthStart / widthStart / widthStart);
}

}  // namespace wgindex
