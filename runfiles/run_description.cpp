/*
 * Turns the thirteen lines of xdat into a RunDescription and back into text. One switch maps a
 * line number to its field and reader, and both the run's reading in two halves and the tools'
 * reading of a whole text go through it, so the two agree on the layout. The halves must be read
 * in order from one source, since each value is taken from where the source then stands.
 */
#include "runfiles/run_description.hpp"

#include <string_view>

#include "runfiles/read_failure.hpp"
#include "runfiles/run_files.hpp"
#include "runfiles/value_text.hpp"
#include "textio/format.hpp"
#include "textio/read_formatted.hpp"
#include "textio/read_free.hpp"
#include "textio/text_source.hpp"

namespace wgindex::runfiles {
namespace {

// Also the offset of the two arrays: line HEAD_LINES + 1 holds start[0].
constexpr int HEAD_LINES = 5;
constexpr int LINES = 13;

// The point count is read from columns 1 to 4 only.
constexpr FormatStep POINT_COUNT_FIELD[] = {integerField(4)};

// What each line holds, in the tools' words.
constexpr std::string_view LINE_VALUE[LINES] = {
    "the sample spacing (line 1)",
    "the waveguide depth (line 2)",
    "the number of samples (line 3, columns 1 to 4)",
    "the wavelength (line 4)",
    "the substrate index (line 5)",
    "the start value of the baseline (line 6)",
    "the start value of the index difference (line 7)",
    "the start value of the distribution length (line 8)",
    "the start value of the centre (line 9)",
    "the search step of the baseline (line 10)",
    "the search step of the index difference (line 11)",
    "the search step of the distribution length (line 12)",
    "the search step of the centre (line 13)",
};

int readReal(LineSource& xdat, float& value) {
  const IoItem item = IoItem::into(value);
  return readFree(xdat, {&item, 1});
}

// Line 1 to 13 of the description.
int readLine(LineSource& xdat, RunDescription& d, int line) {
  switch (line) {
    case 1: return readReal(xdat, d.dx);
    case 2: return readReal(xdat, d.guideDepth);
    case 3: {
      const IoItem count = IoItem::into(d.npts);
      return readFormatted(xdat, POINT_COUNT_FIELD, {&count, 1});
    }
    case 4: return readReal(xdat, d.lambda);
    case 5: return readReal(xdat, d.nSub);
    default: break;
  }
  const auto j = static_cast<std::size_t>(line - HEAD_LINES - 1);
  return j < d.start.size() ? readReal(xdat, d.start[j]) : readReal(xdat, d.step[j - d.start.size()]);
}

int readLines(LineSource& xdat, RunDescription& d, int first, int last) {
  for (int line = first; line <= last; ++line) {
    // Stops at the first error, so the fields of the later lines are left as they were.
    if (const int error = readLine(xdat, d, line); error != 0) return error;
  }
  return 0;
}

}  // namespace

int readDescriptionHead(LineSource& xdat, RunDescription& d) { return readLines(xdat, d, 1, HEAD_LINES); }

int readDescriptionStart(LineSource& xdat, RunDescription& d) {
  return readLines(xdat, d, HEAD_LINES + 1, LINES);
}

RunDescription readRunDescription(const std::string& xdatText) {
  TextSource xdat(xdatText);
  RunDescription d;
  for (int line = 1; line <= LINES; ++line) {
    // The loop counts values, lineNumber() counts lines of the text. With an empty line before the
    // ninth value the two differ from there on, so the message takes its position from the source
    // and its wording from the loop.
    if (const int error = readLine(xdat, d, line); error != 0) {
      throw ReadFailure(RUN_DESCRIPTION.name, xdat.lineNumber(), error, LINE_VALUE[line - 1]);
    }
  }
  return d;
}

// The order here must match the cases of readLine: all of start, then all of step.
std::string runDescriptionText(const RunDescription& d) {
  std::string text = floatText(d.dx) + "\n" + floatText(d.guideDepth) + "\n" + std::to_string(d.npts) + "\n" +
                     floatText(d.lambda) + "\n" + floatText(d.nSub) + "\n";
  for (const float v : d.start) text += floatText(v) + "\n";
  for (const float v : d.step) text += floatText(v) + "\n";
  return text;
}

}  // namespace wgindex::runfiles
