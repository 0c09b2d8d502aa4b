#pragma once
// The command line of wgindex-refit: what it accepts, and the help text.
//
//   wgindex-refit [DIR] [--log FILE] [--neff N] [--nsub N]
//                 [--calibrate R [--surface] [--answers FILE] [--program PATH]
//                  [--seed S] [--jobs J] [--progress]]
//
// parseOptions reads them as every tool reads its command line
// (tools/common/command_line.hpp): DIR, the run directory it reads and
// writes in, defaults to the current one; N finite and above 1, R a whole
// number from 2 to 10000, S a whole number from 0 up, J one from 1 to
// MAX_JOBS. It returns nothing when it answered -h, --help or --version, and
// throws UsageError, whose text names the offending argument, for anything
// else, for --surface, --program, --seed, --jobs or --progress without
// --calibrate, for --calibrate without --log, and when neither --log nor
// --nsub gives the substrate index.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runfiles/run_files.hpp"
#include "tools/common/interruption.hpp"
#include "tools/tool_errors.hpp"

namespace wgindex::refit {

using tools::UsageError;

// Each job waits for a run of the program of its own.
inline constexpr int32_t MAX_JOBS = static_cast<int32_t>(tools::MAX_WAITED_CHILDREN);

inline constexpr const char* TOOL_NAME = "wgindex-refit";

struct RefitOptions {
  std::filesystem::path directory = ".";  // every file name below is taken in it
  std::optional<std::string> log;
  std::optional<double> neff;
  std::optional<double> nSub;
  int32_t copies = 0;  // of the calibration; 0: none
  bool surface = false;
  std::string answers{runfiles::ANSWERS};
  std::optional<std::string> program;  // default: wgindex beside this tool
  std::optional<uint64_t> seed;        // default: from the measurement
  std::optional<int32_t> jobs;         // copies run at once; default: the cores available
  bool progress = false;               // report each copy of the calibration on standard error
};

std::optional<RefitOptions> parseOptions(const std::vector<std::string>& arguments);

extern const char* const HELP_TEXT;

}  // namespace wgindex::refit
