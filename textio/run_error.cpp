#include "textio/run_error.hpp"

#include <unistd.h>

#include <cerrno>

#include "textio/unit.hpp"

namespace wgindex {
namespace {

constexpr int STANDARD_ERROR = 2;

// A report is assembled in fixed storage and written with one write(2), so that
// it stays whole and can be made from the signal handler.
class Report {
 public:
  Report& operator<<(std::string_view text) {
    for (char c : text) {
      if (length_ < CAPACITY) chars_[length_++] = c;
    }
    return *this;
  }
  Report& digits4(int number) {
    char d[4];
    for (int i = 3; i >= 0; --i) {
      d[i] = static_cast<char>('0' + number % 10);
      number /= 10;
    }
    return *this << std::string_view(d, 4);
  }
  void send() const {
    const char* p = chars_;
    std::size_t left = static_cast<std::size_t>(length_);
    while (left > 0) {
      const ssize_t n = ::write(STANDARD_ERROR, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }

 private:
  static constexpr int CAPACITY = 512;
  char chars_[CAPACITY];
  int length_ = 0;
};

bool ending = false;

// Every way out closes the units as the normal end does; a file whose rest
// cannot be written now is passed over, since a report is already on its way.
[[noreturn]] void closeUnitsAndExit(int status) {
  const Unit* failed = nullptr;
  while (units().closeAll(&failed) != 0) {
  }
  ::_exit(status);
}

// A second failure while a report is being made (a trap in the closing, say)
// ends the process with the status of the first.
void enterEnding(int status) {
  if (ending) ::_exit(status);
  ending = true;
}

std::string_view statementName(Statement statement) {
  switch (statement) {
    case Statement::Read: return ": READ(";
    case Statement::Write: return ": WRITE(";
    case Statement::Open: return ": OPEN(";
    case Statement::Close: return ": CLOSE(";
  }
  return ": (";
}

struct MathReport {
  std::string_view number;
  std::string_view message;
  int status;
};

MathReport mathReport(MathError error) {
  switch (error) {
    case MathError::Invalid: return {"M6101", "floating-point error: invalid", 129};
    case MathError::DivideByZero: return {"M6103", "floating-point error: divide by 0", 131};
    case MathError::Overflow: return {"M6104", "floating-point error: overflow", 132};
    case MathError::SqrtDomain: return {"M6201", "sqrt: DOMAIN error", 1};
    case MathError::ExpOverflow: return {"M6203", "exp: OVERFLOW error", 1};
  }
  return {"M6100", "", 1};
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
  return {};
}

void runError(int number, Statement statement, std::string_view unitName) {
  enterEnding(1);
  Report report;
  report << "\r\nrun-time error F";
  report.digits4(number) << statementName(statement) << unitName << ")\r\n";
  const std::string_view message = errorMessage(number);
  if (!message.empty()) report << "- " << message << "\r\n";
  report.send();
  closeUnitsAndExit(1);
}

void mathError(MathError error) {
  const MathReport what = mathReport(error);
  enterEnding(what.status);
  Report report;
  report << "\r\nrun-time error " << what.number << ": MATH\r\n- " << what.message << "\r\n";
  report.send();
  closeUnitsAndExit(what.status);
}

void refuseRun(std::string_view message) {
  enterEnding(1);
  Report report;
  report << "\r\nwgindex: " << message << "\r\n";
  report.send();
  closeUnitsAndExit(1);
}

}  // namespace wgindex
