/*
 * Turns an error number, or a refusal message, into a report and ends the run with status 1. A
 * failed read first asks the unit table to describe where its unit stopped; other failures, and a
 * read on a name the table does not know, fall back on the number's fixed text. Both kinds of
 * ending call enterEnding first, then build and send the report, then exitRun.
 */
#include "textio/run_error.hpp"

#include "textio/unit.hpp"

namespace wgindex {
namespace {

// The parenthesis opened here is closed by runError after the unit name, as in ": READ(xdat)".
std::string_view statementName(Statement statement) {
  switch (statement) {
    case Statement::Read: return ": READ(";
    case Statement::Write: return ": WRITE(";
    case Statement::Open: return ": OPEN(";
    case Statement::Close: return ": CLOSE(";
  }
  return ": (";
}

}  // namespace

std::string_view errorMessage(int number) {
  switch (number) {
    case errors::INTEGER_OVERFLOW: return "integer overflow";
    case errors::NOT_AN_INTEGER: return "invalid integer";
    case errors::SECOND_POINT: return "invalid number: second decimal point";
    case errors::NOT_A_REAL: return "invalid real";
    case errors::REAL_OVERFLOW: return "real overflow";
    case errors::INVALID_NAME: return "invalid file name";
    case errors::ACCESS_DENIED: return "access denied";
    case errors::NAME_IN_USE: return "file name already in use";
    case errors::NO_SUCH_PATH: return "no such path";
    case errors::TOO_MANY_FILES: return "too many open files";
    case errors::WRITE_FAILED: return "write error";
    case errors::DISK_FULL: return "disk full";
    case errors::READ_FAILED: return "read error";
    case errors::END_OF_INPUT: return "end of file encountered";
    case errors::REPEAT_BELOW_ONE: return "repeat count below 1";
    case errors::SECOND_REPEAT: return "more than one repeat count";
    case errors::TEXT_FOR_NUMBER: return "text or parenthesised value where a number is expected";
  }
  // For an unlisted number the text is empty, and runError then leaves out the "- " line.
  return {};
}

void runError(int number, Statement statement, std::string_view unitName) {
  MessageLine where;
  // The four-argument form does not return, so a described read never reaches the general message
  // below.
  if (statement == Statement::Read && units().describeReadFailure(unitName, number, where)) {
    runError(number, statement, unitName, where.text());
  }
  runError(number, statement, unitName, errorMessage(number));
}

void runError(int number, Statement statement, std::string_view unitName,
              std::string_view message) {
  enterEnding(1);
  ErrorReport report;
  report << "\r\nrun-time error F";
  report.digits4(number) << statementName(statement) << unitName << ")\r\n";
  if (!message.empty()) report << "- " << message << "\r\n";
  report.send();
  exitRun(1);
}

MessageLine& MessageLine::operator<<(std::string_view text) {
  for (char c : text) {
    if (length_ < CAPACITY) chars_[length_++] = c;
  }
  return *this;
}

MessageLine& MessageLine::count(unsigned long long value) {
  char digits[24];
  int n = 0;
  // Testing after the first digit makes 0 print as "0". Digits arrive lowest first, so 407 is
  // stored as 7, 0, 4 and written out backwards.
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) *this << std::string_view(&digits[--n], 1);
  return *this;
}

void refuseRun(std::string_view message) {
  enterEnding(1);
  ErrorReport report;
  report << "\r\nwgindex: " << message << "\r\n";
  report.send();
  exitRun(1);
}

}  // namespace wgindex
