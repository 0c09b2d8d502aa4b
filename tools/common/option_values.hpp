#pragma once
// The values of command-line options, read alike by every companion tool.
// Each function names the option in its refusal, a UsageError:
//
//   optionValue(arguments, i)        the argument after the option arguments[i],
//                                    with i moved onto it; "OPTION needs a value"
//                                    when there is none
//   optionName(arguments, i, what)   the same for a file or directory name, which
//                                    may not be empty either: "OPTION needs WHAT"
//   finiteNumber(option, text)       a finite double in strtod's syntax with
//                                    nothing after it: "OPTION needs a finite
//                                    number, not 'TEXT'"
//   wholeNumber(option, text)        a decimal whole number within long long:
//                                    "OPTION needs a whole number, not 'TEXT'"
//   wholeNumberWithin(option, text, lo, hi)
//                                    the same from lo to hi: "OPTION must lie
//                                    between LO and HI, not TEXT"
//   commaList(option, text, count)   exactly count comma-separated parts, empty
//                                    ones included: "OPTION needs COUNT
//                                    comma-separated values, not 'TEXT'"
//
// Whether any other value is in range is the tool's to say.

#include <cstddef>
#include <string>
#include <vector>

namespace wgindex::tools {

const std::string& optionValue(const std::vector<std::string>& arguments, std::size_t& i);
const std::string& optionName(const std::vector<std::string>& arguments, std::size_t& i, const std::string& what);

double finiteNumber(const std::string& option, const std::string& text);
long long wholeNumber(const std::string& option, const std::string& text);
long long wholeNumberWithin(const std::string& option, const std::string& text, long long lo, long long hi);
std::vector<std::string> commaList(const std::string& option, const std::string& text, std::size_t count);

}  // namespace wgindex::tools
