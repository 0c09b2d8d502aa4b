#pragma once
// The command line of wgindex-plot.
//
//   wgindex-plot [--log FILE] [--dir DIR | DIR] [--output FILE]
//
// parseOptions accepts each option once, with its value as the next argument,
// and the run directory also as a bare argument; it throws UsageError, whose
// text names the offending argument, for anything else.

#include <stdexcept>
#include <string>
#include <vector>

#include "tools/tool_errors.hpp"

namespace wgindex::plot {

using tools::UsageError;

struct PlotOptions {
  bool help = false;
  std::string log;  // the captured console output; empty: none
  std::string directory = ".";
  std::string output = "profile.svg";  // relative to the directory unless absolute
};

PlotOptions parseOptions(const std::vector<std::string>& arguments);

extern const char* const HELP_TEXT;

}  // namespace wgindex::plot
