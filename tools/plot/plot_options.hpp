#pragma once
// The command line of wgindex-plot.
//
//   wgindex-plot [DIR] [--log FILE] [--output FILE]
//
// parseOptions reads it as every tool reads its command line
// (tools/common/command_line.hpp): DIR, the run directory it reads, defaults
// to the current one, and --dir DIR is kept for old scripts. It returns
// nothing when it answered -h, --help or --version, and throws UsageError,
// whose text names the offending argument, for anything else.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/tool_errors.hpp"

namespace wgindex::plot {

using tools::UsageError;

inline constexpr const char* TOOL_NAME = "wgindex-plot";

struct PlotOptions {
  std::string log;  // the captured console output; empty: none
  std::filesystem::path directory = ".";
  std::string output = "profile.svg";  // relative to the directory unless absolute
};

std::optional<PlotOptions> parseOptions(const std::vector<std::string>& arguments);

extern const char* const HELP_TEXT;

}  // namespace wgindex::plot
