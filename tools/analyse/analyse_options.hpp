#pragma once
// The command line of wgindex-analyse, and the help text.
//
//   wgindex-analyse SOURCE DIR [the options of wgindex-prepare] [--neff N]
//                   [--copies R] [--jobs J]
//
// parseAnalyseCommand reads them as every tool reads its command line
// (tools/common/command_line.hpp), wgindex-prepare's options as it declares
// and checks them (tools/prepare/prepare_options.hpp), so that bad usage is
// refused before anything runs, in prepare's words; DIR, the run directory
// it makes, is required after SOURCE. Its own: --neff N (finite and above
// 1), --copies R (a whole number from 2 to 10000, default DEFAULT_COPIES),
// --jobs J (one from 1 to MAX_WAITED_CHILDREN, tools/common/interruption.hpp,
// passed on to wgindex-refit's --jobs; without it wgindex-refit takes the
// cores available). Every other argument is kept, in order, for
// wgindex-prepare. It returns nothing when it answered -h, --help or
// --version, and throws UsageError naming the argument.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/prepare/prepare_options.hpp"

namespace wgindex::analyse {

using tools::UsageError;

// The calibration's copies: enough for a band whose own scatter is at most
// about 1 / sqrt(2 R) = 11 % of it (the root-mean-square of R misses from the
// calibrated guide's own profile, R degrees of freedom), few enough that the
// shipped example is analysed in seconds (docs/camera.md).
inline constexpr int32_t DEFAULT_COPIES = 40;

inline constexpr const char* TOOL_NAME = "wgindex-analyse";

struct AnalyseCommand {
  prepare::PrepareCommand prepare;
  std::vector<std::string> prepareArguments;  // as given, for wgindex-prepare
  std::optional<double> neff;
  int32_t copies = DEFAULT_COPIES;
  std::optional<int32_t> jobs;
};

std::optional<AnalyseCommand> parseAnalyseCommand(const std::vector<std::string>& arguments);

extern const char* const HELP_TEXT;

}  // namespace wgindex::analyse
