/*
 * Builds the named lists of evaluation cases by crossing guides with kinds of frame and giving
 * each pair its own seed. Seeds are counted off in the order of the guides and of frameKinds(), so
 * inserting or moving a kind changes the seeds of the cases after it, and with them what earlier
 * figures can be compared to.
 */
#include "tools/prepare/eval/frame_cases.hpp"

namespace wgindex::evaluation {
namespace {

// {name, lambda, nSub, dn, width, centre, pitch, pixels, surface, field}, first x, hot-pixel-free x
const FrameGuide TUNING_GUIDES[] = {
    {{"crystal-buried-633", 0.633, 2.2, 0.01, 5.0, 40.0, 0.2, 400, false, false}, 0.0, 20.0, 60.0},
    {{"glass-surface-633", 0.633, 1.5, 0.01, 4.0, 0.0, 0.2, 300, true, false}, -6.0, -6.0, 15.0},
    {{"crystal-buried-532-wide", 0.532, 2.23, 0.006, 6.0, 45.0, 0.25, 360, false, false}, 0.0, 25.0, 65.0},
};
const FrameGuide HELD_OUT_GUIDES[] = {
    {{"crystal-buried-1550", 1.55, 2.14, 0.008, 6.0, 50.0, 0.3, 340, false, false}, 0.0, 25.0, 75.0},
    {{"crystal-surface-1310", 1.31, 2.15, 0.01, 5.0, 0.0, 0.2, 300, true, false}, -6.0, -6.0, 22.0},
    {{"glass-buried-1064", 1.064, 1.46, 0.01, 3.5, 40.0, 0.2, 400, false, false}, 0.0, 20.0, 60.0},
    {{"glass-surface-830", 0.83, 1.51, 0.012, 4.0, 0.0, 0.15, 400, true, false}, -4.5, -4.5, 16.0},
};
// Three guides by ten kinds take seeds 1 ... 30 and the four held-out guides 101 ... 140, so the
// sets share none as long as the tuning set stays within 100 cases.
constexpr int TUNING_FIRST_SEED = 1;
constexpr int HELD_OUT_FIRST_SEED = 101;

// The kinds the asserted figures concern.
const char* const CHECK_KINDS[] = {"plain", "tilt-2.5", "gradient", "hot-pixels", "read-limited", "shot-limited"};

template <std::size_t G>
std::vector<FrameCase> everyKind(const FrameGuide (&guides)[G], std::size_t count, int firstSeed) {
  std::vector<FrameCase> cases;
  int seed = firstSeed;
  for (std::size_t g = 0; g < count && g < G; ++g) {
    for (const FrameKind& kind : frameKinds()) cases.push_back({guides[g], kind, seed++});
  }
  return cases;
}

}  // namespace

const std::vector<FrameKind>& frameKinds() {
  static const std::vector<FrameKind> kinds = [] {
    std::vector<FrameKind> k;
    // The reference returned holds only until the next add(), whose push_back may move the
    // elements; each kind is therefore filled in before another is added.
    const auto add = [&k](const char* name) -> FrameKind& {
      k.push_back(FrameKind{});
      k.back().name = name;
      return k.back();
    };
    add("plain");
    add("tilt-1").tiltDeg = 1.0;
    add("tilt-2.5").tiltDeg = 2.5;
    add("tilt-minus-3").tiltDeg = -3.0;
    add("gradient").gradient = 0.03;
    add("hot-pixels").hotPixels = true;
    add("12-bit").cameraBits = 12;
    add("read-limited").shot = 0.005;
    FrameKind& shotLimited = add("shot-limited");
    shotLimited.read = 0.005;
    shotLimited.shot = 0.02;
    FrameKind& twoWriters = add("two-writers");
    twoWriters.vertical = true;
    twoWriters.rewrite = {"-compress", "LZW", "-define", "tiff:rows-per-strip=8"};
    return k;
  }();
  return kinds;
}

// The pointer goes into the static list and so stays valid; an unknown name gives null.
const FrameKind* frameKind(const std::string& name) {
  for (const FrameKind& k : frameKinds()) {
    if (k.name == name) return &k;
  }
  return nullptr;
}

std::vector<FrameCase> frameCaseSet(const std::string& name) {
  if (name == "tuning") return everyKind(TUNING_GUIDES, std::size(TUNING_GUIDES), TUNING_FIRST_SEED);
  if (name == "held-out") return everyKind(HELD_OUT_GUIDES, std::size(HELD_OUT_GUIDES), HELD_OUT_FIRST_SEED);
  if (name == "check") {
    std::vector<FrameCase> cases;
    // Filters the crossed list instead of crossing CHECK_KINDS itself, so that a case keeps its
    // tuning seed: "plain" of the second guide has seed 11 in both sets. Two guides by six kinds
    // give 12 cases.
    for (const FrameCase& c : everyKind(TUNING_GUIDES, 2, TUNING_FIRST_SEED)) {
      for (const char* kind : CHECK_KINDS) {
        if (std::string(c.kind.name) == kind) cases.push_back(c);
      }
    }
    return cases;
  }
  // An unknown name gives an empty list and no error, so a caller has to test for it.
  return {};
}

}  // namespace wgindex::evaluation
