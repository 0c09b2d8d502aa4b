// Free-form output statement.
//
// Accepts any list of real, integer and text items. Hands the statement's record
// to the sink, and one more record for each time a value or the rest of a text
// does not fit: a record holds its first column and at most 79 more. A statement
// without items gives an empty record (its first blank is owed, never placed).
// Nothing fails; the unit form reports a pending floating-point exception first.
#include "textio/write_free.hpp"

#include <cstdlib>
#include <string_view>

#include "numeric/floating_point.hpp"
#include "textio/format_integer.hpp"
#include "textio/format_real.hpp"
#include "textio/unit.hpp"

namespace wgindex {
namespace {

constexpr int REAL_WIDTH = 15;
constexpr int REAL_DECIMALS = 6;
// Free-form integers are not written by the run; they get the usual field of
// twelve columns, wide enough for every 32-bit value and its sign.
constexpr int INTEGER_WIDTH = 12;
// Columns of a record after its first one.
constexpr int RECORD_COLUMNS = 79;

// The text of a field without the blanks that justify it.
std::string_view withoutFill(const FieldText& field) {
  const std::string_view text = field.view();
  return text.substr(text.find_first_not_of(' '));
}

class FreeRecord {
 public:
  explicit FreeRecord(RecordSink& sink) : sink_(sink) {}

  // A value's text and the width of its field. A value that follows another
  // with no text between them has a separating blank, which widens its field
  // by one; the fill blanks and the separating blank are owed until the text
  // is placed.
  void value(std::string_view text, int fieldWidth) {
    const int width = fieldWidth + (valueWritten_ ? 1 : 0);
    pendingBlanks_ += width - static_cast<int>(text.size());
    // A value that does not fit opens the next record and keeps its blanks there.
    if (width >= columnsLeft_) beginNextRecord();
    for (; pendingBlanks_ > 0; --pendingBlanks_) place(' ');
    for (const char c : text) place(c);
    columnsLeft_ -= width;
    valueWritten_ = true;
  }

  // A text is copied as it stands. A value places its blanks at once, so the
  // only blank a text can find owed is the first column of the statement's
  // record, and that one stays before it. Where the columns end, the rest of
  // the text goes on in a new record after that record's first blank.
  void text(std::string_view text) {
    if (pendingBlanks_ > 0) place(' ');
    pendingBlanks_ = 0;
    for (const char c : text) {
      if (columnsLeft_ == 0) {
        beginNextRecord();
        place(' ');
      }
      place(c);
      --columnsLeft_;
    }
    valueWritten_ = false;
  }

  void finish() { sink_.putRecord(view()); }

 private:
  static constexpr int CAPACITY = 1 + RECORD_COLUMNS;

  std::string_view view() const { return {chars_, static_cast<std::size_t>(length_)}; }

  void beginNextRecord() {
    sink_.putRecord(view());
    length_ = 0;
    columnsLeft_ = RECORD_COLUMNS;
  }

  void place(char c) {
    // The column count keeps every record within its 80 columns.
    if (length_ == CAPACITY) std::abort();
    chars_[length_++] = c;
  }

  RecordSink& sink_;
  char chars_[CAPACITY];
  int length_ = 0;
  int pendingBlanks_ = 1;  // the record's first column
  int columnsLeft_ = RECORD_COLUMNS;
  bool valueWritten_ = false;
};

}  // namespace

void writeFree(RecordSink& sink, std::span<const IoItem> items) {
  FreeRecord record(sink);
  for (const IoItem& item : items) {
    switch (item.kind) {
      case IoItem::Kind::Real: {
        const FieldText field =
            formatReal(item.real, RealStyle::FreeForm, REAL_WIDTH, REAL_DECIMALS);
        record.value(withoutFill(field), REAL_WIDTH);
        break;
      }
      case IoItem::Kind::Integer: {
        const FieldText field = formatInteger(item.integer, INTEGER_WIDTH);
        record.value(withoutFill(field), INTEGER_WIDTH);
        break;
      }
      case IoItem::Kind::Text:
        record.text(item.text);
        break;
    }
  }
  record.finish();
}

void writeFree(int unit, std::initializer_list<IoItem> items) {
  deliverPendingException();
  writeFree(units().unit(unit), std::span<const IoItem>(items.begin(), items.size()));
}

}  // namespace wgindex
