#pragma once
// The command line of wgindex-synth: what it accepts, and the help text.
//
//   wgindex-synth DIR --lambda L --nsub N --dn D --width W --centre C --dx DX
//                 --npts N [--surface] [--field] [--mode M] [--noise REL]
//                 [--seed S] [--s S] [--increment INC] [--range NN1,NN2]
//                 [--go-on N] [--start B,A,W,C] [--steps B,A,W,C]
//
// parseOptions accepts each option once, in any order, with its value as the
// next argument; numbers must be finite and whole numbers where counts are
// meant. It throws UsageError, whose text names the offending argument, for
// anything else, and for values outside what makes a run the program can take.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/tool_errors.hpp"

namespace wgindex::synth {

using tools::UsageError;

struct SynthOptions {
  bool help = false;
  std::filesystem::path directory;
  double lambda = 0.0;
  double nSub = 0.0;
  double dn = 0.0;
  double width = 0.0;
  double centre = 0.0;
  double dx = 0.0;
  int32_t npts = 0;
  bool surface = false;
  bool field = false;
  int32_t mode = 0;
  double noise = 0.0;
  uint64_t seed = 1;
  std::optional<double> s;
  std::optional<double> increment;
  std::optional<std::array<int32_t, 2>> range;
  int32_t goOn = 0;
  std::optional<std::array<double, 4>> start;
  std::optional<std::array<double, 4>> steps;
};

SynthOptions parseOptions(const std::vector<std::string>& arguments);

extern const char* const HELP_TEXT;

}  // namespace wgindex::synth
