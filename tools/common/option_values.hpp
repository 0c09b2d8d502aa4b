#pragma once
// An option's value read by hand, for the tools that still walk their
// arguments themselves (wgindex-refit, wgindex-analyse); the value readers
// are command_line.hpp's. Refusals as command_line.hpp words them:
//
//   optionValue(arguments, i)        the argument after the option arguments[i],
//                                    with i moved onto it; "OPTION needs a value"
//                                    when there is none

#include <cstddef>
#include <string>
#include <vector>

#include "tools/common/command_line.hpp"

namespace wgindex::tools {

const std::string& optionValue(const std::vector<std::string>& arguments, std::size_t& i);

}  // namespace wgindex::tools
