#include "fuzz/run_outcome.hpp"

#include <algorithm>
#include <string_view>

#include "textio/run_error.hpp"

namespace wgindex::fuzzing {
namespace {

constexpr std::string_view RUN_FILES[] = {"xdat", "dfiel.dat", "dfield.dat", "splin.dat",
                                          "indy.dat"};
constexpr std::string_view UNIT_NAMES[] = {"xdat",      "dfiel.dat", "dfield.dat",
                                           "splin.dat", "indy.dat",  "CON"};
constexpr std::string_view STATEMENTS[] = {": READ(", ": WRITE(", ": OPEN(", ": CLOSE("};
constexpr std::string_view CLOSING = "Stop - Program terminated.\r\n\r\n";

struct FixedReport {
  int status;
  std::string_view text;
};
constexpr FixedReport MATH_REPORTS[] = {
    {129, "\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n"},
    {131, "\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by 0\r\n"},
    {132, "\r\nrun-time error M6104: MATH\r\n- floating-point error: overflow\r\n"},
    {1, "\r\nrun-time error M6201: MATH\r\n- sqrt: DOMAIN error\r\n"},
    {1, "\r\nrun-time error M6203: MATH\r\n- exp: OVERFLOW error\r\n"},
};

template <std::size_t N>
bool isOneOf(std::string_view s, const std::string_view (&set)[N]) {
  return std::find(std::begin(set), std::end(set), s) != std::end(set);
}

// Takes `prefix` off the front of s when it is there.
bool consume(std::string_view& s, std::string_view prefix) {
  if (!s.starts_with(prefix)) return false;
  s.remove_prefix(prefix.size());
  return true;
}

// A read's message says where the read stopped ("xdat line 3: ...", "xdat
// ends after ...", "answer 2: ...", "standard input ..."); the program's own
// refusal of a file names the file. Either is one line.
bool isOwnMessage(std::string_view unit, std::string_view message) {
  if (message.empty() || message.find_first_of("\r\n") != std::string_view::npos) return false;
  if (unit == "CON") return message.starts_with("answer ") || message.starts_with("standard input ");
  return message.starts_with(unit) && message.substr(unit.size()).starts_with(" ");
}

// "\r\nrun-time error Fnnnn: STATEMENT(unit)\r\n- message\r\n", with the
// message of that number, or for a read or an opening one of the program's own.
bool isInputOutputReport(std::string_view s) {
  if (!consume(s, "\r\nrun-time error F") || s.size() < 4) return false;
  int number = 0;
  for (int i = 0; i < 4; ++i) {
    if (s[static_cast<std::size_t>(i)] < '0' || s[static_cast<std::size_t>(i)] > '9') return false;
    number = number * 10 + (s[static_cast<std::size_t>(i)] - '0');
  }
  s.remove_prefix(4);
  const auto statement = std::find_if(std::begin(STATEMENTS), std::end(STATEMENTS),
                                      [&](std::string_view st) { return s.starts_with(st); });
  if (statement == std::end(STATEMENTS)) return false;
  const bool ownMessageAllowed = *statement == ": READ(" || *statement == ": OPEN(";
  s.remove_prefix(statement->size());
  const std::size_t close = s.find(")\r\n");
  if (close == std::string_view::npos || !isOneOf(s.substr(0, close), UNIT_NAMES)) return false;
  const std::string_view unit = s.substr(0, close);
  s.remove_prefix(close + 3);
  if (!consume(s, "- ") || !s.ends_with("\r\n")) return false;
  s.remove_suffix(2);
  const std::string_view message = errorMessage(number);
  return (!message.empty() && s == message) || (ownMessageAllowed && isOwnMessage(unit, s));
}

// A refusal of a value beyond the capacity of the run: one line of text.
bool isRefusal(std::string_view s) {
  if (!consume(s, "\r\nwgindex: ") || !s.ends_with("\r\n")) return false;
  s.remove_suffix(2);
  return !s.empty() && s.find_first_of("\r\n") == std::string_view::npos;
}

bool isReportOfStatus(int status, std::string_view err) {
  if (status == 0) return err.empty();
  for (const FixedReport& r : MATH_REPORTS) {
    if (r.status == status && r.text == err) return true;
  }
  return status == 1 && (isInputOutputReport(err) || isRefusal(err));
}

// Nothing but whole records, each ending with CR LF, and no CR or LF inside one.
bool isWholeRecords(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return false;
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
  }
  return bytes.empty() || bytes.ends_with("\r\n");
}

const std::string* fileAfter(const RunOutcome& run, std::string_view name) {
  for (const auto& [n, bytes] : run.filesAfter) {
    if (n == name) return &bytes;
  }
  return nullptr;
}

// An input file is only read: it holds what it held, and one that was missing
// exists afterwards, empty, once the run got as far as opening it.
std::string judgeInputFile(const RunOutcome& run, std::string_view name,
                           const std::optional<std::string>& given) {
  const std::string* after = fileAfter(run, name);
  if (after == nullptr) {
    return given ? std::string(name) + " was removed" : std::string();
  }
  return *after == given.value_or("") ? std::string() : std::string(name) + " was changed";
}

std::vector<std::string_view> linesOf(std::string_view records) {
  std::vector<std::string_view> lines;
  for (std::size_t end; (end = records.find("\r\n")) != std::string_view::npos;) {
    lines.push_back(records.substr(0, end));
    records.remove_prefix(end + 2);
  }
  return lines;
}

// Each sample goes to the console and then to dfiel.dat as the same record
// (the console shows it from its second character on), so after any end the
// file holds exactly the samples the console showed, in order, right after
// the data-kind question. Every echo record is 32 characters.
std::string judgeEcho(const RunOutcome& run) {
  const std::string* echo = fileAfter(run, "dfiel.dat");
  if (echo == nullptr) return {};
  const std::vector<std::string_view> console = linesOf(run.out);
  const std::vector<std::string_view> file = linesOf(*echo);
  constexpr std::size_t ECHO_LENGTH = 32;
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (i + 1 >= console.size() || file[i].size() != ECHO_LENGTH ||
        console[i + 1] != file[i].substr(1)) {
      return "dfiel.dat record " + std::to_string(i + 1) + " is not the console's echo";
    }
  }
  const std::size_t next = file.size() + 1;
  if (next < console.size() && console[next].size() == ECHO_LENGTH - 1 &&
      console[next][ECHO_LENGTH / 2 - 1] == ' ') {
    return "a sample shown on the console is missing from dfiel.dat";
  }
  return {};
}

}  // namespace

std::string judgeRun(const RunOutcome& run) {
  if (!run.exited) return "ended by signal " + std::to_string(run.status);
  if (!isReportOfStatus(run.status, run.err)) {
    return "exit status " + std::to_string(run.status) + " with a report that is not its own";
  }
  if (!isWholeRecords(run.out)) return "the console output is not whole CR LF records";
  if (run.status == 0 && !run.out.ends_with("\r\n" + std::string(CLOSING))) {
    return "a normal end without the closing message";
  }
  for (const auto& [name, bytes] : run.filesAfter) {
    if (!isOneOf(name, RUN_FILES)) return "the run made a file " + name;
  }
  // xdat is opened first, before anything can fail.
  if (fileAfter(run, "xdat") == nullptr) return "xdat does not exist after the run";
  if (std::string fault = judgeInputFile(run, "xdat", run.xdatGiven); !fault.empty()) return fault;
  if (std::string fault = judgeInputFile(run, "dfield.dat", run.dfieldGiven); !fault.empty()) {
    return fault;
  }
  for (const std::string_view written : {"dfiel.dat", "splin.dat", "indy.dat"}) {
    const std::string* bytes = fileAfter(run, written);
    if (bytes == nullptr) {
      if (run.status == 0) return std::string(written) + " is missing after a normal end";
      continue;
    }
    if (!isWholeRecords(*bytes)) return std::string(written) + " is not whole CR LF records";
  }
  return judgeEcho(run);
}

}  // namespace wgindex::fuzzing
