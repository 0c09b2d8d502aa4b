#pragma once
// The ends of a run on an error of its files, its console or its capacity.
// Each writes its report to standard error, closes every unit as the normal end
// does (file buffers written, the console's pending line end written) and
// exits; the numerics' own reports (M61xx, M62xx) are numeric/run_exit.hpp's.
//
// runError: "run-time error Fnnnn: STATEMENT(unit)" and "- message", status 1.
//   The message of a read says where in the unit the read stopped and what
//   was wrong there (Unit::describeReadFailure); otherwise it is the number's
//   own text, or the one the caller gives.
// refuseRun: a value that would reach beyond the capacity of the run's arrays;
//   one line naming the value and the bound, status 1.
// Both use only async-signal-safe calls.

#include <string_view>

#include "numeric/run_exit.hpp"

namespace wgindex {

// The numbers of the run-time errors of reading, opening and writing.
namespace errors {
inline constexpr int INTEGER_OVERFLOW = 6100;
inline constexpr int NOT_AN_INTEGER = 6101;
inline constexpr int SECOND_POINT = 6102;
inline constexpr int NOT_A_REAL = 6103;
inline constexpr int REAL_OVERFLOW = 6104;
inline constexpr int INVALID_NAME = 6412;
inline constexpr int ACCESS_DENIED = 6414;
inline constexpr int NAME_IN_USE = 6415;
inline constexpr int NO_SUCH_PATH = 6416;
inline constexpr int TOO_MANY_FILES = 6417;
inline constexpr int WRITE_FAILED = 6420;
inline constexpr int DISK_FULL = 6422;
inline constexpr int READ_FAILED = 6500;
inline constexpr int END_OF_INPUT = 6501;
inline constexpr int REPEAT_BELOW_ONE = 6502;
inline constexpr int SECOND_REPEAT = 6503;
inline constexpr int TEXT_FOR_NUMBER = 6504;
}  // namespace errors

enum class Statement { Read, Write, Open, Close };

[[noreturn]] void runError(int number, Statement statement, std::string_view unitName);
[[noreturn]] void runError(int number, Statement statement, std::string_view unitName,
                           std::string_view message);
[[noreturn]] void refuseRun(std::string_view message);

// The message text of an F-numbered error (empty when it has none).
std::string_view errorMessage(int number);

// A report's message line, assembled in fixed storage; text beyond its
// capacity is cut.
class MessageLine {
 public:
  MessageLine& operator<<(std::string_view text);
  MessageLine& count(unsigned long long value);  // in decimal digits
  std::string_view text() const { return {chars_, static_cast<std::size_t>(length_)}; }

 private:
  static constexpr int CAPACITY = 400;
  char chars_[CAPACITY];
  int length_ = 0;
};

}  // namespace wgindex
