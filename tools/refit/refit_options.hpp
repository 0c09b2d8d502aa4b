#pragma once
// The command line of wgindex-refit: what it accepts, and the help text.
//
//   wgindex-refit [--log FILE] [--neff N] [--nsub N]
//                 [--calibrate R [--surface] [--answers FILE] [--program PATH]
//                  [--seed S] [--progress]]
//
// parseOptions accepts each option once, in any order, with its value as the
// next argument: N finite and above 1, R a whole number from 2 to 10000, S a
// whole number from 0 up. It throws UsageError, whose text names the offending argument,
// for anything else, for --surface, --program, --seed or --progress without
// --calibrate, for --calibrate without --log, and when neither --log nor
// --nsub gives the substrate index.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runfiles/run_files.hpp"
#include "tools/tool_errors.hpp"

namespace wgindex::refit {

using tools::UsageError;

struct RefitOptions {
  bool help = false;
  std::optional<std::string> log;
  std::optional<double> neff;
  std::optional<double> nSub;
  int32_t copies = 0;  // of the calibration; 0: none
  bool surface = false;
  std::string answers{runfiles::ANSWERS};
  std::optional<std::string> program;  // default: wgindex beside this tool
  std::optional<uint64_t> seed;        // default: from the measurement
  bool progress = false;               // report each copy of the calibration on standard error
};

RefitOptions parseOptions(const std::vector<std::string>& arguments);

extern const char* const HELP_TEXT;

}  // namespace wgindex::refit
