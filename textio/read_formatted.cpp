#include "textio/read_formatted.hpp"

#include <cstdlib>

#include "textio/number_token.hpp"
#include "textio/run_error.hpp"
#include "textio/unit.hpp"

namespace wgindex {
namespace {

using namespace errors;

// One formatted input statement. Integer fields take the items in order; text
// steps place nothing on input and are passed over; a skip passes over its
// columns. Fixed-point fields and groups are not read by any statement of the
// run: a format holding one is a fault of the program and ends it at once. When
// the items outlast the fields, the line is finished and the format begins
// again on the next line.
class FormattedStatement {
 public:
  FormattedStatement(LineSource& source, Format format) : source_(source), format_(format) {}

  int read(std::span<const IoItem> items) {
    std::size_t item = 0;
    while (item < items.size()) {
      const std::size_t itemsBefore = item;
      for (const FormatStep& step : format_) {
        if (item == items.size()) break;
        if (const int error = take(step, items, item); error != 0) return error;
      }
      if (item == itemsBefore) std::abort();  // a format without a field never ends
      if (item < items.size()) finishLine();
    }
    finishLine();
    return 0;
  }

 private:
  int take(const FormatStep& step, std::span<const IoItem> items, std::size_t& item) {
    switch (step.kind) {
      case FormatStep::Kind::Text:
        return 0;
      case FormatStep::Kind::Skip:
        return skipColumns(step.count);
      case FormatStep::Kind::IntegerField:
        if (items[item].kind != IoItem::Kind::Integer) std::abort();
        return readIntegerField(step.width, *items[item++].integerTarget);
      case FormatStep::Kind::FixedField:
      case FormatStep::Kind::GroupOpen:
      case FormatStep::Kind::GroupClose:
        break;
    }
    std::abort();
  }

  // The next character of the field's line; the end of the line is only looked
  // at, so that every later field of the line meets it too.
  int nextInLine() {
    const int c = source_.peek();
    if (c == LineSource::END_OF_LINE) {
      atLineEnd_ = true;
      return c;
    }
    return source_.next();
  }

  int readIntegerField(int width, int32_t& target) {
    NumberToken field;
    for (int column = 0; column < width; ++column) {
      const int c = nextInLine();
      if (c == LineSource::END_OF_INPUT) return END_OF_INPUT;
      if (c == LineSource::READ_FAILURE) return READ_FAILED;
      if (c == LineSource::END_OF_LINE || c == ',') break;
      if (c == ' ' || c == '\t') continue;  // "1 2" reads 12
      field.add(c);
    }
    // An empty field, or one of blanks only, reads 0.
    return field.toInteger(target);
  }

  int skipColumns(int count) {
    for (int column = 0; column < count; ++column) {
      const int c = nextInLine();
      if (c == LineSource::END_OF_INPUT) return END_OF_INPUT;
      if (c == LineSource::READ_FAILURE) return READ_FAILED;
      if (c == LineSource::END_OF_LINE) break;
    }
    return 0;
  }

  // Drops the rest of the line, also the line end that the fields only looked at.
  void finishLine() {
    if (atLineEnd_) {
      source_.next();
      atLineEnd_ = false;
      return;
    }
    source_.finishLine();
  }

  LineSource& source_;
  Format format_;
  bool atLineEnd_ = false;
};

}  // namespace

int readFormatted(LineSource& source, Format format, std::span<const IoItem> items) {
  FormattedStatement statement(source, format);
  return statement.read(items);
}

void readFormatted(int unit, Format format, std::initializer_list<IoItem> items) {
  Unit& u = units().unit(unit);
  u.beginRead();
  if (const int error = readFormatted(u, format, std::span(items.begin(), items.size()));
      error != 0) {
    runError(error, Statement::Read, u.name());
  }
  u.endRead();
}

}  // namespace wgindex
