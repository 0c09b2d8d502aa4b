#pragma once
// The command line of wgindex-prepare, and the help text.
//
//   wgindex-prepare SOURCE DIR --lambda L --nsub N [--pixel UM] [--columns X,I]
//                   [options]
//
// parsePrepareCommand reads them as every tool reads its command line
// (tools/common/command_line.hpp): SOURCE, then DIR, the run directory it
// makes, both required; every field of PrepareOptions has its option
// (HELP_TEXT lists them), and --lambda and --nsub, required, give the run's
// wavelength and substrate index. It returns nothing when it answered -h,
// --help or --version, and throws UsageError, whose text names the offending
// argument, for anything else: a value out of its range, options that exclude
// each other. Whether the options fit the source (a pixel pitch for an image,
// columns for a table) is prepareLine's to say, once it knows the source.
//
// declarePrepareOptions and checkPrepareCommand are its two halves, for a
// tool that takes prepare's command line with options of its own
// (wgindex-analyse): the declarations on a command line, and the checks of
// the values together once it is read.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/common/command_line.hpp"
#include "tools/prepare/prepare_line.hpp"

namespace wgindex::prepare {

inline constexpr const char* TOOL_NAME = "wgindex-prepare";

struct PrepareCommand {
  PrepareOptions line;
  std::filesystem::path directory;
  double lambda = 0.0;  // um
  double nSub = 0.0;
};

std::optional<PrepareCommand> parsePrepareCommand(const std::vector<std::string>& arguments);

void declarePrepareOptions(tools::CommandLine& line, PrepareCommand& command);
void checkPrepareCommand(const tools::CommandLine& line, const PrepareCommand& command);

extern const char* const HELP_TEXT;

}  // namespace wgindex::prepare
