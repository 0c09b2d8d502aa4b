/*
 * Writes the truth of a camera frame as text and reads it back into the same struct. Both
 * directions run over one table that pairs a key with a pointer to its FrameTruth member, and
 * std::visit picks the conversion from the member's type. Hot pixels and table rows are lists, so
 * they stand outside that table, and the reader tells lines apart by their first word. Lines may
 * come in another order than the written one, but no key of the table may be missing.
 */
#include "tools/synth/frame_truth.hpp"

#include <fstream>
#include <map>
#include <sstream>
#include <utility>
#include <variant>

#include "tools/synth/run_files.hpp"
#include "tools/tool_errors.hpp"

namespace wgindex::synth {
namespace {

using Member = std::variant<double FrameTruth::*, int32_t FrameTruth::*, bool FrameTruth::*>;

// Every key of the file with its member, in the order written: the one list
// the writer and the reader share.
const std::vector<std::pair<const char*, Member>>& keys() {
  // An entry added here is written at once and also demanded by readFrameTruth, which then refuses
  // files written before it. The words hot and hot_pixels are taken by lines outside the list.
  static const std::vector<std::pair<const char*, Member>> list = {
      {"tilt_deg", &FrameTruth::tiltDeg},
      {"axis_pixel", &FrameTruth::axisPixel},
      {"axis_line", &FrameTruth::axisLine},
      {"axis_shift_per_line", &FrameTruth::axisShiftPerLine},
      {"truth_line", &FrameTruth::truthLine},
      {"band_lines", &FrameTruth::bandLines},
      {"band_first_line", &FrameTruth::bandFirstLine},
      {"band_last_line", &FrameTruth::bandLastLine},
      {"background_first_counts", &FrameTruth::backgroundFirst},
      {"background_last_counts", &FrameTruth::backgroundLast},
      {"read_noise_counts", &FrameTruth::readNoise},
      {"shot_gain_counts", &FrameTruth::shotGain},
      {"quantisation_variance", &FrameTruth::quantisation},
      {"peak_light_counts", &FrameTruth::peakLight},
      {"sigma_tail_one_line", &FrameTruth::sigmaTailOneLine},
      {"sigma_peak_one_line", &FrameTruth::sigmaPeakOneLine},
      {"sigma_tail_average", &FrameTruth::sigmaTailAverage},
      {"sigma_peak_average", &FrameTruth::sigmaPeakAverage},
      {"integrated", &FrameTruth::integrated},
      {"camera_bits", &FrameTruth::cameraBits},
      {"range_top_counts", &FrameTruth::rangeTop},
      {"hot_pixels_at_top", &FrameTruth::hotPixelsAtTop},
  };
  return list;
}

// A double goes out through realText with 12 significant digits, so a value read back may differ
// from the original beyond them.
std::string valueText(const FrameTruth& t, const Member& m) {
  return std::visit(
      [&t](auto member) -> std::string {
        using Value = std::remove_cvref_t<decltype(t.*member)>;
        if constexpr (std::is_same_v<Value, double>) {
          return realText(t.*member);
        } else if constexpr (std::is_same_v<Value, bool>) {
          return t.*member ? "1" : "0";
        } else {
          return std::to_string(t.*member);
        }
      },
      m);
}

// A word that does not parse leaves the stream failed, and the caller tests for that; nothing is
// thrown here.
void setValue(FrameTruth& t, const Member& m, std::istringstream& words) {
  std::visit(
      [&](auto member) {
        using Value = std::remove_cvref_t<decltype(t.*member)>;
        // Read through an int, a bool takes 0 as false and other whole numbers as true; streaming
        // into the bool itself would fail on 2.
        if constexpr (std::is_same_v<Value, bool>) {
          int v = 0;
          words >> v;
          t.*member = v != 0;
        } else {
          words >> t.*member;
        }
      },
      m);
}

}  // namespace

std::string frameTruthText(const FrameTruth& t) {
  std::ostringstream s;
  s << "# Truth of what a camera adds to a synthetic frame (tools/synth/frame_truth.hpp)\n";
  for (const auto& [key, member] : keys()) s << key << " " << valueText(t, member) << "\n";
  s << "hot_pixels " << t.hot.size() << "\n";
  s << "# hot across along level_counts\n";
  for (const HotPixel& h : t.hot) s << "hot " << h.across << " " << h.along << " " << realText(h.level) << "\n";
  s << "# One row per pixel k across the guide on truth_line: the background, the mode's noiseless light\n"
       "# above it, and the noise of one pixel and of the band's average there, in counts.\n";
  s << "# k background_counts light_counts sigma_one_line sigma_average\n";
  for (const FramePixelTruth& p : t.pixels) {
    s << p.k << " " << realText(p.background) << " " << realText(p.light) << " " << realText(p.sigmaOneLine) << " "
      << realText(p.sigmaAverage) << "\n";
  }
  return s.str();
}

FrameTruth readFrameTruth(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw InputError("cannot read " + file.string());
  std::map<std::string, Member> members(keys().begin(), keys().end());
  std::map<std::string, bool> seen;
  FrameTruth t;
  int32_t number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string first;
    words >> first;
    const auto where = [&] { return file.string() + " line " + std::to_string(number); };
    // The whole word is compared, so hot_pixels falls through to its own case below.
    if (first == "hot") {
      HotPixel h;
      words >> h.across >> h.along >> h.level;
      t.hot.push_back(h);
    } else if (const auto m = members.find(first); m != members.end()) {
      setValue(t, m->second, words);
      seen[first] = true;
    } else if (first == "hot_pixels") {
      continue;  // the count of the hot lines that follow
    } else {
      // The first word is already gone from words, so the line is parsed again from its start: 12
      // 200 35.5 3 1 gives k = 12, background 200 and light 35.5. A misspelt key ends up here too
      // and fails at k.
      FramePixelTruth p;
      std::istringstream row(line);
      row >> p.k >> p.background >> p.light >> p.sigmaOneLine >> p.sigmaAverage;
      if (!row) throw InputError(where() + ": neither a key nor a pixel: " + line);
      t.pixels.push_back(p);
      continue;
    }
    // Serves hot and key lines alike; table rows have had their own check.
    if (!words) throw InputError(where() + ": " + first + " has no value");
  }
  for (const auto& [key, member] : keys()) {
    if (!seen.contains(key)) throw InputError(file.string() + " has no " + key);
  }
  return t;
}

}  // namespace wgindex::synth
