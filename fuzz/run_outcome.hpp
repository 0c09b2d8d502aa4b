#pragma once
// What every run must look like, whatever its input: the defined report and
// exit status, the closing message after a normal end, complete CR LF records
// on the console and in the output files, the input files untouched, and no
// file but the run's five.
//
// judgeRun returns an empty string for a run that keeps these rules, else a
// description of the first rule it breaks.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wgindex::fuzzing {

struct RunOutcome {
  bool exited = false;  // false: ended by a signal
  int status = 0;       // exit status, or the signal number
  std::string out;
  std::string err;
  // The input files as written before the run (absent: no such file).
  std::optional<std::string> xdatGiven;
  std::optional<std::string> dfieldGiven;
  std::vector<std::pair<std::string, std::string>> filesAfter;  // name, bytes
};

std::string judgeRun(const RunOutcome& run);

}  // namespace wgindex::fuzzing
