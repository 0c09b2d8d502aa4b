/*
 * Reads values by handing single lines to the free-form reader, and cuts formatted records by
 * column. Each read wraps its line in a fresh source, so the reader cannot go on to another line
 * and a second read starts at the line's beginning again. The exact number of values is tested by
 * such a second read: it asks for one value too many and must run out of input.
 */
#include "runfiles/record_values.hpp"

#include <array>

#include "textio/io_item.hpp"
#include "textio/read_free.hpp"
#include "textio/run_error.hpp"
#include "textio/text_source.hpp"

namespace wgindex::runfiles {
namespace {

// Only a record's own values: a statement that needs another line finds none.
int readFromLine(std::string_view line, std::span<const IoItem> items) {
  TextSource source{std::string(line)};
  return readFree(source, items);
}

int readFromLine(std::string_view line, std::span<float> values) {
  std::vector<IoItem> items;
  for (float& v : values) items.push_back(IoItem::into(v));
  return readFromLine(line, items);
}

// A statement of one value more than the record holds runs out of the line.
bool endsAfter(std::string_view line, std::size_t count) {
  // With count 2, "1 2" runs out at the third value and passes, while "1 2 3" fills the probe and
  // does not; an error other than the end of input fails as well.
  std::vector<float> probe(count + 1);
  return readFromLine(line, probe) == errors::END_OF_INPUT;
}

}  // namespace

std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> lines;
  TextSource source(text);
  std::string line;
  for (int c = source.next(); c != LineSource::END_OF_INPUT; c = source.next()) {
    if (c == LineSource::END_OF_LINE) {
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  return lines;
}

// The values are stored before their number is checked, so they may have changed even when the
// result is false.
bool readValues(std::string_view line, std::span<float> values) {
  return readFromLine(line, values) == 0 && endsAfter(line, values.size());
}

bool readInteger(std::string_view field, int32_t& value) {
  const IoItem item = IoItem::into(value);
  return readFromLine(field, {&item, 1}) == 0 && endsAfter(field, 1);
}

bool holdsNoValue(std::string_view line) { return endsAfter(line, 0); }

bool readField(std::string_view field, std::optional<float>& value) {
  // The empty field is set apart because find_first_not_of finds nothing there either; it goes on
  // to readValues and is refused.
  if (!field.empty() && field.find_first_not_of('*') == std::string_view::npos) {
    value.reset();
    return true;
  }
  std::array<float, 1> v{};
  if (!readValues(field, v)) return false;
  value = v[0];
  return true;
}

// PARAMETER_LINE, for example, takes 1 + 4 * (1 + 10) = 45 characters and gives four fields of 10.
// Text steps must match exactly, but skipped columns may hold anything.
std::optional<std::vector<std::string_view>> fieldsByLayout(std::string_view record, Format layout) {
  std::vector<std::string_view> fields;
  std::size_t column = 0;
  // Walks the steps of [first, last), the steps of a group repeated; false
  // when the record does not follow them. The run's layouts nest no group.
  const auto walk = [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      const FormatStep& step = layout[i];
      std::size_t width = 0;
      switch (step.kind) {
        case FormatStep::Kind::Text: width = step.text.size(); break;
        case FormatStep::Kind::IntegerField:
        case FormatStep::Kind::FixedField: width = static_cast<std::size_t>(step.width); break;
        case FormatStep::Kind::Skip: width = static_cast<std::size_t>(step.count); break;
        case FormatStep::Kind::GroupOpen:
        case FormatStep::Kind::GroupClose: return false;
      }
      if (column + width > record.size()) return false;
      const std::string_view piece = record.substr(column, width);
      column += width;
      if (step.kind == FormatStep::Kind::Text && piece != step.text) return false;
      if (step.kind == FormatStep::Kind::IntegerField || step.kind == FormatStep::Kind::FixedField) {
        fields.push_back(piece);
      }
    }
    return true;
  };
  for (std::size_t i = 0; i < layout.size(); ++i) {
    if (layout[i].kind != FormatStep::Kind::GroupOpen) {
      if (!walk(i, i + 1)) return std::nullopt;
      continue;
    }
    std::size_t close = i + 1;
    while (close < layout.size() && layout[close].kind != FormatStep::Kind::GroupClose) ++close;
    for (int r = 0; r < layout[i].count; ++r) {
      if (!walk(i + 1, close)) return std::nullopt;
    }
    // Left on the closing step, which the loop's own ++i passes; walk would refuse it.
    i = close;
  }
  // Characters left over after the last step refuse the record too.
  if (column != record.size()) return std::nullopt;
  return fields;
}

}  // namespace wgindex::runfiles
