#pragma once
// The command line of wgindex-advise.
//
//   wgindex-advise [DIR] [--field] [--write [--force]]
//   wgindex-advise [DIR] --check [--field]
//
// parseOptions reads them as every tool reads its command line
// (tools/common/command_line.hpp): DIR, the run directory it reads, defaults
// to the current one, and --dir DIR is kept for old scripts. It returns
// nothing when it answered -h, --help or --version, and throws UsageError,
// whose text names the offending argument, for anything else: also for
// --write with --check, and --force without --write.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/tool_errors.hpp"

namespace wgindex::advise {

using tools::UsageError;

inline constexpr const char* TOOL_NAME = "wgindex-advise";

struct AdviseOptions {
  bool field = false;  // the samples are field amplitudes, not intensities
  bool check = false;  // say what would go wrong in a run, instead of advice
  bool write = false;  // write the advice into answers.txt
  bool force = false;  // replacing an answers.txt that is there
  std::filesystem::path directory = ".";
};

std::optional<AdviseOptions> parseOptions(const std::vector<std::string>& arguments);

extern const char* const HELP_TEXT;

}  // namespace wgindex::advise
