// The message line of a failed read: where the reading stopped, in the
// operator's terms, and what was wrong there.
//
//   xdat line 3: "200µm" is not a whole number
//   answer 6: "Y" is not a whole number
//   dfield.dat ends after line 12, before every value was read
//   standard input is empty
//
// A file's place is its line (lines end at LF, as the run reads them); the
// console's is the answer, the line of standard input, counted from 1. The
// value is the run of characters between separators (blanks, tabs, commas,
// slashes, line ends) at which the read stopped, as far as it has been read
// into the buffer (a value that goes on beyond a buffer's end shows only its
// part in the buffer); control characters are shown as \xHH and a value too
// long to show in full is cut with "...". A value at the start of the first line
// behind a UTF-8 byte-order mark is named as such, and so are line ends of a
// lone CR, which drop everything up to the next LF.

#include "textio/unit.hpp"

namespace wgindex {
namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; }
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string_view valueProblem(int number) {
  switch (number) {
    case errors::INTEGER_OVERFLOW: return "is outside the whole numbers -2147483648 to 2147483647";
    case errors::NOT_AN_INTEGER: return "is not a whole number";
    case errors::SECOND_POINT: return "has a second decimal point";
    case errors::NOT_A_REAL: return "is not a number";
    case errors::REAL_OVERFLOW: return "is beyond the largest real number, 3.4028235E+38";
    case errors::REPEAT_BELOW_ONE: return "has a repeat count below 1";
    case errors::SECOND_REPEAT: return "has more than one repeat count";
    case errors::TEXT_FOR_NUMBER: return "is text in apostrophes or a value in parentheses, not a number";
  }
  return errorMessage(number);
}

void appendShown(MessageLine& line, std::string_view text) {
  constexpr char HEX[] = "0123456789ABCDEF";
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      const char escaped[] = {'\\', 'x', HEX[b >> 4], HEX[b & 0xF]};
      line << std::string_view(escaped, sizeof escaped);
    } else {
      line << std::string_view(&c, 1);
    }
  }
}

}  // namespace

struct Unit::StoppedValue {
  static constexpr int AHEAD = 32;  // bytes shown beyond where the read stopped
  char chars[RECENT + AHEAD + 3];
  int length = 0;
  bool cutBefore = false;
  bool cutAfter = false;
  bool beginsLine = false;
  std::string_view text() const { return {chars, static_cast<std::size_t>(length)}; }
};

void Unit::findStoppedValue(StoppedValue& value) const {
  const long long kept = lineChars_ < RECENT ? lineChars_ : RECENT;
  auto keptChar = [&](long long k) { return recent_[(lineChars_ - kept + k) % RECENT]; };
  // The reader stopped either inside the value or after the separator that
  // ended it (an integer field also after the blanks that end it).
  long long end = kept;
  while (end > 0 && isSeparator(keptChar(end - 1))) --end;
  const bool separated = end < kept;
  long long start = end;
  while (start > 0 && !isSeparator(keptChar(start - 1))) --start;
  value.beginsLine = start == 0 && kept == lineChars_;
  value.cutBefore = start == 0 && kept < lineChars_;
  if (value.cutBefore) {
    while (start < end && isContinuationByte(keptChar(start))) ++start;
  }
  for (long long k = start; k < end; ++k) value.chars[value.length++] = keptChar(k);

  // The rest of a value the reader stopped inside, as far as it is buffered.
  if (separated || lineState_ != LineState::InLine || hasPending_) return;
  int shownAhead = 0;
  for (int i = readPos_; i < readLength_; ++i) {
    const char c = readBuffer_[i];
    if (isSeparator(c) || c == '\r' || c == '\n') return;
    // The cut falls between UTF-8 characters (at most three continuation
    // bytes finish the last one).
    const bool full = shownAhead >= StoppedValue::AHEAD;
    if (full && (!isContinuationByte(c) || shownAhead == StoppedValue::AHEAD + 3)) {
      value.cutAfter = true;
      return;
    }
    value.chars[value.length++] = c;
    ++shownAhead;
  }
}

void Unit::describeValueFault(int number, MessageLine& line) const {
  StoppedValue value;
  findStoppedValue(value);
  std::string_view text = value.text();
  const bool behindMark = value.beginsLine && linesBegun_ == 1 && byteOrderMarkBytes_ == 3 &&
                          text.starts_with(BYTE_ORDER_MARK);
  if (behindMark) text.remove_prefix(BYTE_ORDER_MARK.size());
  if (behindMark && text.empty()) {
    line << "a UTF-8 byte-order mark (bytes EF BB BF) stands where a number is expected";
    return;
  }
  line << "\"" << (value.cutBefore ? "..." : "");
  appendShown(line, text);
  line << (value.cutAfter ? "..." : "") << "\" ";
  if (behindMark) {
    line << "is preceded by a UTF-8 byte-order mark (bytes EF BB BF), which is not part of a number";
  } else {
    line << valueProblem(number);
  }
}

void Unit::noteLoneCarriageReturn(MessageLine& line) const {
  if (droppedAfterCarriageReturn_) {
    line << "; its lines end in a lone CR, and after a CR everything up to the next LF is dropped";
  }
}

void Unit::describeReadFailure(int number, MessageLine& line) const {
  const bool console = kind_ == Kind::Console;
  const std::string_view source = console ? std::string_view("standard input") : name();
  const std::string_view lineWord = console ? "answer " : " line ";
  if (number == errors::END_OF_INPUT) {
    if (linesBegun_ == 0) {
      line << source << " is empty";
    } else {
      line << source << " ends after " << (console ? "answer " : "line ");
      line.count(static_cast<unsigned long long>(linesBegun_)) << ", before every value was read";
    }
  } else {
    // A value stands in a line begun; a read that failed between lines was
    // fetching the next one.
    const bool nextLine = number == errors::READ_FAILED && lineState_ != LineState::InLine && !lineTooLong_;
    const long long at = linesBegun_ + (nextLine ? 1 : 0);
    if (!console) line << name();
    line << lineWord;
    line.count(static_cast<unsigned long long>(at)) << ": ";
    if (number == errors::READ_FAILED && lineTooLong_) {
      line << "the line is longer than ";
      line.count(static_cast<unsigned long long>(MAX_LINE_CHARS))
          << " characters, which no record is; is the input a device or a FIFO that never ends a line?";
    } else if (number == errors::READ_FAILED) {
      line << "the operating system failed the read";
    } else {
      describeValueFault(number, line);
    }
  }
  noteLoneCarriageReturn(line);
}

}  // namespace wgindex
