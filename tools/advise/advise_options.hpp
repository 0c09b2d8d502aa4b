#pragma once
// The command line of wgindex-advise.
//
//   wgindex-advise [--field] [--dir DIR] [--check]
//
// parseOptions accepts each option once; it throws UsageError, whose text
// names the offending argument, for anything else.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/tool_errors.hpp"

namespace wgindex::advise {

using tools::UsageError;

struct AdviseOptions {
  bool help = false;
  bool field = false;  // the samples are field amplitudes, not intensities
  bool check = false;  // say what would go wrong in a run, instead of advice
  std::filesystem::path directory = ".";
};

AdviseOptions parseOptions(const std::vector<std::string>& arguments);

extern const char* const HELP_TEXT;

}  // namespace wgindex::advise
