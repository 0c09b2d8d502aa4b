#pragma once
// The lines of the program's text files and the numbers on them.
//
// splitLines cuts a file's bytes at LF and drops the CR of a CR LF end, so the
// program's CR LF records and LF-only copies read alike; a last line without LF
// counts, an empty piece after the final LF does not.
// splitFields returns the runs of characters between blanks and tabs.
// parseNumber accepts a whole token in the program's real syntax as written
// (an optional sign, digits with a point, an optional E exponent: "-2.500000E-03",
// "12.5000000", ".5000000") and stores it; false for anything else, including
// the asterisks of a value too wide for its field.

#include <string>
#include <string_view>
#include <vector>

namespace wgindex::refit {

std::vector<std::string_view> splitLines(std::string_view bytes);
std::vector<std::string_view> splitFields(std::string_view line);
bool parseNumber(std::string_view token, double& value);

// The whole file, or InputError naming it when it cannot be read.
std::string readWholeFile(const std::string& path);

}  // namespace wgindex::refit
