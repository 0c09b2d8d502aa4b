#pragma once
// The command line of wgindex-advise.
//
//   wgindex-advise [--field] [--dir DIR]
//
// parseOptions accepts each option once; it throws UsageError, whose text
// names the offending argument, for anything else.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace wgindex::advise {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct AdviseOptions {
  bool help = false;
  bool field = false;  // the samples are field amplitudes, not intensities
  std::filesystem::path directory = ".";
};

AdviseOptions parseOptions(const std::vector<std::string>& arguments);

extern const char* const HELP_TEXT;

}  // namespace wgindex::advise
