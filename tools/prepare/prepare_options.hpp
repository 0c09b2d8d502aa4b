#pragma once
// The command line of wgindex-prepare, and the help text.
//
//   wgindex-prepare SOURCE DIR --lambda L --nsub N [--pixel UM] [--columns X,I]
//                   [options]
//
// parsePrepareCommand takes SOURCE and DIR as the two bare arguments and each
// option once, in any order, with its value as the next argument: every field
// of PrepareOptions has its option (HELP_TEXT lists them), and --lambda and
// --nsub give the run's wavelength and substrate index. It throws UsageError,
// whose text names the offending argument, for anything else: an unknown or
// repeated option, a missing value, SOURCE, DIR, --lambda or --nsub missing, a
// value out of its range. Whether the options fit the source (a pixel pitch
// for an image, columns for a table) is prepareLine's to say, once it knows
// the source.

#include <filesystem>
#include <string>
#include <vector>

#include "tools/prepare/prepare_line.hpp"

namespace wgindex::prepare {

struct PrepareCommand {
  bool help = false;
  PrepareOptions line;
  std::filesystem::path directory;
  double lambda = 0.0;  // um
  double nSub = 0.0;
};

PrepareCommand parsePrepareCommand(const std::vector<std::string>& arguments);

extern const char* const HELP_TEXT;

}  // namespace wgindex::prepare
