#include "textio/read_free.hpp"

#include <cstdlib>

#include "textio/number_token.hpp"
#include "textio/run_error.hpp"
#include "textio/unit.hpp"

namespace wgindex {
namespace {

using namespace errors;

// The end of a line separates values as a blank does.
bool isBlank(int c) { return c == ' ' || c == '\t' || c == LineSource::END_OF_LINE; }
bool opensText(int c) { return c == '\'' || c == '('; }

// A repeat count beyond the 32-bit range only says "more copies than items".
int32_t repeatCount(const NumberToken& digits) {
  int32_t count = INT32_MAX;
  digits.toInteger(count);
  return count;
}

int storeInto(const IoItem& item, const NumberToken& value) {
  switch (item.kind) {
    case IoItem::Kind::Integer:
      return value.toInteger(*item.integerTarget);
    case IoItem::Kind::Real:
      return value.toReal(*item.realTarget);
    case IoItem::Kind::Text:
      break;
  }
  std::abort();  // no statement of the run reads into a text constant
}

// One free-form input statement: the values of the input, one at a time, with
// the separator that ended the previous one.
class FreeStatement {
 public:
  explicit FreeStatement(LineSource& source) : source_(source) {}

  int read(std::span<const IoItem> items) {
    for (const IoItem& item : items) {
      if (copiesLeft_ == 0) {
        if (const int error = nextValue(); error != 0) return error;
        if (ended_) break;
      }
      --copiesLeft_;
      if (isNull_) continue;  // the item keeps its contents
      // Each copy of a repeated value is judged as its own item's number.
      if (const int error = storeInto(item, value_); error != 0) return error;
    }
    // The next statement begins on a new line; when the last value ended at
    // the end of its line, that line is already finished and this does nothing.
    source_.finishLine();
    return 0;
  }

 private:
  enum class Separator { Blank, Comma, Slash };

  // Finds the next value, a null value or the end of the statement.
  int nextValue() {
    if (previous_ == Separator::Slash) {
      ended_ = true;
      return 0;
    }
    int c = source_.next();
    for (;; c = source_.next()) {
      if (c == LineSource::END_OF_INPUT) return END_OF_INPUT;
      if (c == LineSource::READ_FAILURE) return READ_FAILED;
      if (isBlank(c)) continue;  // also empty lines while a value is awaited
      if (c == '/') {
        ended_ = true;
        return 0;
      }
      if (c != ',') break;
      // A comma after a comma, or at the start of the statement, stands for a
      // null value; after a value it is that value's separator.
      if (previous_ == Separator::Comma) return nullValues(1);
      previous_ = Separator::Comma;
    }
    if (opensText(c)) return TEXT_FOR_NUMBER;
    return readValue(c);
  }

  int nullValues(int32_t copies) {
    isNull_ = true;
    copiesLeft_ = copies;
    return 0;
  }

  // Reads the characters of a value, from its first one c to its separator.
  int readValue(int c) {
    value_ = NumberToken();
    int32_t copies = 1;
    bool repeated = false;
    for (;; c = source_.next()) {
      if (c == LineSource::READ_FAILURE) return READ_FAILED;
      if (isBlank(c) || c == LineSource::END_OF_INPUT) {
        previous_ = Separator::Blank;
        break;
      }
      if (c == ',' || c == '/') {
        previous_ = c == ',' ? Separator::Comma : Separator::Slash;
        break;
      }
      if (c == '*' && repeated) return SECOND_REPEAT;
      if (c == '*' && value_.onlyDigits()) {
        copies = repeatCount(value_);
        if (copies < 1) return REPEAT_BELOW_ONE;
        repeated = true;
        value_ = NumberToken();
        continue;
      }
      if (repeated && value_.empty() && opensText(c)) return TEXT_FOR_NUMBER;
      value_.add(c);
    }
    // "r*" directly followed by a separator: r null values.
    if (repeated && value_.empty()) return nullValues(copies);
    isNull_ = false;
    copiesLeft_ = copies;
    return 0;
  }

  LineSource& source_;
  Separator previous_ = Separator::Comma;  // as if a comma began the statement
  NumberToken value_;
  bool isNull_ = false;
  int32_t copiesLeft_ = 0;
  bool ended_ = false;
};

}  // namespace

int readFree(LineSource& source, std::span<const IoItem> items) {
  FreeStatement statement(source);
  return statement.read(items);
}

void readFree(int unit, std::initializer_list<IoItem> items) {
  Unit& u = units().unit(unit);
  u.beginRead();
  if (const int error = readFree(u, std::span(items.begin(), items.size())); error != 0) {
    runError(error, Statement::Read, u.name());
  }
  u.endRead();
}

}  // namespace wgindex
