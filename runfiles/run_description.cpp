#include "runfiles/run_description.hpp"

#include "runfiles/read_failure.hpp"
#include "textio/format.hpp"
#include "textio/read_formatted.hpp"
#include "textio/read_free.hpp"
#include "textio/text_source.hpp"

namespace wgindex::runfiles {
namespace {

// The point count is read from columns 1 to 4 only.
constexpr FormatStep POINT_COUNT_FIELD[] = {integerField(4)};

int readReal(LineSource& xdat, float& value) {
  const IoItem item = IoItem::into(value);
  return readFree(xdat, {&item, 1});
}

}  // namespace

int readDescriptionHead(LineSource& xdat, RunDescription& d) {
  if (const int error = readReal(xdat, d.dx); error != 0) return error;
  if (const int error = readReal(xdat, d.guideDepth); error != 0) return error;
  const IoItem count = IoItem::into(d.npts);
  if (const int error = readFormatted(xdat, POINT_COUNT_FIELD, {&count, 1}); error != 0) return error;
  if (const int error = readReal(xdat, d.lambda); error != 0) return error;
  return readReal(xdat, d.nSub);
}

int readDescriptionStart(LineSource& xdat, RunDescription& d) {
  for (float& v : d.start) {
    if (const int error = readReal(xdat, v); error != 0) return error;
  }
  for (float& v : d.step) {
    if (const int error = readReal(xdat, v); error != 0) return error;
  }
  return 0;
}

RunDescription readRunDescription(const std::string& xdatText) {
  TextSource xdat(xdatText);
  RunDescription d;
  if (const int error = readDescriptionHead(xdat, d); error != 0) {
    throw InputError(readFailure("xdat", xdat.lineNumber(), error));
  }
  if (const int error = readDescriptionStart(xdat, d); error != 0) {
    throw InputError(readFailure("xdat", xdat.lineNumber(), error));
  }
  return d;
}

}  // namespace wgindex::runfiles
