// Formatted output statement.
//
// Accepts a format whose groups are matched and whose records fit RECORD_CAPACITY
// characters, and real items for fixed-point fields, integer items for integer
// fields. Hands one record to the sink, and one more each time the format ends
// with items left. A format that breaks these rules, or that would take items
// without ever placing one, is a fault of the program and aborts.
// Nothing fails; the unit form reports a pending floating-point exception first.
#include "textio/write_formatted.hpp"

#include <cstdlib>
#include <string_view>

#include "numeric/floating_point.hpp"
#include "textio/format_integer.hpp"
#include "textio/format_real.hpp"
#include "textio/unit.hpp"

namespace wgindex {
namespace {

constexpr int RECORD_CAPACITY = 256;

class FormattedRecord {
 public:
  void owe(int blanks) { owedBlanks_ += blanks; }

  // Blanks owed by skips are written only once something follows them.
  void place(std::string_view text) {
    if (text.empty()) return;
    for (; owedBlanks_ > 0; --owedBlanks_) put(' ');
    for (const char c : text) put(c);
  }

  // Hands the record over; owed blanks at its end are dropped.
  void finish(RecordSink& sink) {
    sink.putRecord({chars_, static_cast<std::size_t>(length_)});
    length_ = 0;
    owedBlanks_ = 0;
  }

 private:
  void put(char c) {
    if (length_ == RECORD_CAPACITY) std::abort();
    chars_[length_++] = c;
  }

  char chars_[RECORD_CAPACITY];
  int length_ = 0;
  int owedBlanks_ = 0;
};

// The group close that matches the group open at `open`.
std::size_t matchingClose(Format format, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < format.size(); ++i) {
    if (format[i].kind == FormatStep::Kind::GroupOpen) ++depth;
    if (format[i].kind == FormatStep::Kind::GroupClose && --depth == 0) return i;
  }
  std::abort();  // an unmatched group open
}

// Where the steps resume after the end of the format: the last outermost group
// (taken again with its repeat count), or the start of the format.
std::size_t reversionPoint(Format format) {
  std::size_t point = 0;
  int depth = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i].kind == FormatStep::Kind::GroupOpen && depth++ == 0) point = i;
    if (format[i].kind == FormatStep::Kind::GroupClose) --depth;
  }
  return point;
}

class FormattedStatement {
 public:
  FormattedStatement(Format format, std::span<const IoItem> items)
      : format_(format), items_(items) {}

  void run(RecordSink& sink) {
    std::size_t first = 0;
    while (takeSteps(first, format_.size()) == Progress::EndOfFormat && itemsLeft()) {
      // Steps that take no item would repeat forever.
      if (!tookItemSinceLastEnd_) std::abort();
      tookItemSinceLastEnd_ = false;
      record_.finish(sink);
      first = reversionPoint(format_);
    }
    record_.finish(sink);
  }

 private:
  enum class Progress { EndOfFormat, ItemsDone };

  bool itemsLeft() const { return next_ < items_.size(); }

  // Takes the steps [first, last) in order; a field step with no item left ends
  // the statement there.
  Progress takeSteps(std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      const FormatStep& step = format_[i];
      switch (step.kind) {
        case FormatStep::Kind::Text:
          record_.place(step.text);
          break;
        case FormatStep::Kind::Skip:
          record_.owe(step.count);
          break;
        case FormatStep::Kind::IntegerField:
        case FormatStep::Kind::FixedField:
          if (!itemsLeft()) return Progress::ItemsDone;
          placeField(step, items_[next_++]);
          break;
        case FormatStep::Kind::GroupOpen: {
          const std::size_t close = matchingClose(format_, i);
          for (int r = 0; r < step.count; ++r) {
            if (takeSteps(i + 1, close) == Progress::ItemsDone) return Progress::ItemsDone;
          }
          i = close;
          break;
        }
        case FormatStep::Kind::GroupClose:
          std::abort();  // a group close without its group open
      }
    }
    return Progress::EndOfFormat;
  }

  void placeField(const FormatStep& step, const IoItem& item) {
    tookItemSinceLastEnd_ = true;
    if (step.kind == FormatStep::Kind::IntegerField) {
      if (item.kind != IoItem::Kind::Integer) std::abort();
      record_.place(formatInteger(item.integer, step.width).view());
    } else {
      if (item.kind != IoItem::Kind::Real) std::abort();
      record_.place(formatReal(item.real, RealStyle::Fixed, step.width, step.decimals).view());
    }
  }

  Format format_;
  std::span<const IoItem> items_;
  std::size_t next_ = 0;
  bool tookItemSinceLastEnd_ = false;
  FormattedRecord record_;
};

}  // namespace

void writeFormatted(RecordSink& sink, Format format, std::span<const IoItem> items) {
  FormattedStatement(format, items).run(sink);
}

void writeFormatted(int unit, Format format, std::initializer_list<IoItem> items) {
  deliverPendingException();
  writeFormatted(units().unit(unit), format, std::span<const IoItem>(items.begin(), items.size()));
}

}  // namespace wgindex
