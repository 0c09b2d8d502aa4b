#pragma once
// The refit's results as text for the console and as the JSON of refit.json.
//
// reportText lists the points used and left out, the start that won, the four
// parameters with their 1-sigma, the residual RMS, neff − nSub with the
// relation it comes from, the program's own fit beside them, the calibrated
// guide when there is one, and the notes the numbers need (a centre outside
// the points used, the smoothing's bias).
// reportJson writes one JSON object (keys in the help text); a value that is
// not a number (no real effective index for the baseline) is null. A profile
// member, when given (an object's JSON text), is written last under the key
// "profile", and after it each of `members` (key, an object's JSON text).
// profileJson is that member for the rows of profile.csv
// (index_profile_table.hpp): the file, its counts, neff and how it was had,
// the offset of x and where it came from, the rule of trust; profileReport
// is their paragraph for the report's text.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/refit/guide_calibration.hpp"
#include "tools/refit/index_profile_table.hpp"
#include "tools/refit/refit_run.hpp"

namespace wgindex::refit {

struct ReportContext {
  std::string logName;  // empty without console output
  double nSub = 0.0;
  std::optional<double> lambda;
};

std::string reportText(const RefitSummary& summary, const ReportContext& context,
                       const std::optional<CalibratedGuide>& calibrated);
std::string reportJson(const RefitSummary& summary, const std::optional<CalibratedGuide>& calibrated,
                       const std::optional<std::string>& profile = std::nullopt,
                       const std::vector<std::pair<std::string, std::string>>& members = {});

// printf's formatting into a string of at most 511 characters, as the
// report's lines are made; a JSON number (null when not finite) and a JSON
// string, as refit.json writes them.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string jsonNumber(double v);
std::string jsonText(const std::string& s);

std::string profileJson(const ProfileRequest& request, const IndexProfileTable& table);
std::string profileReport(const ProfileRequest& request, const IndexProfileTable& table);

}  // namespace wgindex::refit
