/*
 * Holds the fixed tables of synthetic guides, noise levels and seeds, and crosses them into the
 * named case sets that the evaluation runs. caseSet picks three tables by name and
 * everyCombination expands them, so adding one row to a table adds a case for each pair of noise
 * and seed.
 */
#include "tools/advise/eval/evaluation_cases.hpp"

namespace wgindex::evaluation {
namespace {

// name, lambda, nSub, dn, width, centre, dx, npts, surface, field
const Guide CHECK_GUIDES[] = {
    {"buried-5um-dn5e-3", 0.633, 2.2, 0.005, 5.0, 25.0, 0.25, 200, false, false},
    {"surface-4um-dn3e-3", 0.633, 2.2, 0.003, 4.0, 0.0, 0.1, 300, true, false},
    {"buried-5um-dn1e-2", 0.633, 2.2, 0.01, 5.0, 25.0, 0.2, 250, false, false},
    {"buried-6um-dn2e-3", 0.633, 2.2, 0.002, 6.0, 30.0, 0.2, 300, false, false},
    {"surface-3um-dn1e-2", 0.633, 2.2, 0.01, 3.0, 0.0, 0.1, 400, true, false},
    {"glass-surface-4um", 0.633, 1.5, 0.01, 4.0, 0.0, 0.2, 150, true, false},
};
// Six guides, two noises and one seed make 12 cases.
const double CHECK_NOISES[] = {0.005, 0.02};
const int CHECK_SEEDS[] = {1};
// The first six rows repeat the check guides, but the seeds of the two sets differ, so no case is
// shared. In the "-cut" row the centre lies near the start of the scan: at 7, with 250 samples
// 0.15 apart spanning about 37.
const Guide TUNING_GUIDES[] = {
    {"buried-5um-dn5e-3", 0.633, 2.2, 0.005, 5.0, 25.0, 0.25, 200, false, false},
    {"surface-4um-dn3e-3", 0.633, 2.2, 0.003, 4.0, 0.0, 0.1, 300, true, false},
    {"buried-5um-dn1e-2", 0.633, 2.2, 0.01, 5.0, 25.0, 0.2, 250, false, false},
    {"buried-6um-dn2e-3", 0.633, 2.2, 0.002, 6.0, 30.0, 0.2, 300, false, false},
    {"surface-3um-dn1e-2", 0.633, 2.2, 0.01, 3.0, 0.0, 0.1, 400, true, false},
    {"glass-surface-4um", 0.633, 1.5, 0.01, 4.0, 0.0, 0.2, 150, true, false},
    {"crystal-buried-532", 0.532, 2.23, 0.006, 4.0, 20.0, 0.2, 200, false, false},
    {"glass-buried-905-wide", 0.905, 1.47, 0.004, 8.0, 40.0, 0.4, 200, false, false},
    {"crystal-surface-1150", 1.15, 2.15, 0.012, 4.0, 0.0, 0.15, 250, true, false},
    {"glass-surface-1480-field", 1.48, 1.45, 0.012, 5.0, 0.0, 0.2, 220, true, true},
    {"crystal-buried-2000-field", 2.0, 2.12, 0.01, 6.0, 35.0, 0.3, 230, false, true},
    {"glass-buried-1200-cut", 1.2, 1.46, 0.008, 4.0, 7.0, 0.15, 250, false, false},
};
// The evaluation groups its results by comparing these values with 0.005, 0.01 and 0.02 for exact
// equality, so a level outside those three gets no summary of its own.
const double TUNING_NOISES[] = {0.005, 0.01, 0.02};
const int TUNING_SEEDS[] = {2, 3, 4, 5, 6, 7, 8};

// No guide here occurs in the tuning table, and the seeds are apart too; copying a row across
// would end that separation. The set has 12 x 3 x 5 = 180 cases.
const Guide HELD_OUT_GUIDES[] = {
    {"crystal-buried-1550", 1.55, 2.14, 0.008, 6.0, 30.0, 0.25, 240, false, false},
    {"crystal-surface-1310", 1.31, 2.15, 0.01, 5.0, 0.0, 0.2, 250, true, false},
    {"glass-buried-1310", 1.31, 1.447, 0.006, 5.0, 45.0, 0.3, 300, false, false},
    {"glass-surface-1550", 1.55, 1.444, 0.012, 6.0, 0.0, 0.25, 200, true, false},
    {"crystal-buried-830", 0.83, 2.17, 0.004, 4.0, 22.5, 0.15, 300, false, false},
    {"glass-surface-780", 0.78, 1.515, 0.015, 3.0, 0.0, 0.1, 300, true, false},
    {"glass-buried-1064", 1.064, 1.46, 0.01, 3.5, 22.5, 0.15, 300, false, false},
    {"crystal-surface-1064", 1.064, 2.16, 0.005, 7.0, 0.0, 0.25, 240, true, false},
    {"crystal-buried-1310-field", 1.31, 2.15, 0.006, 5.0, 30.0, 0.2, 300, false, true},
    {"glass-surface-850-field", 0.85, 1.51, 0.01, 4.0, 0.0, 0.15, 250, true, true},
    {"glass-buried-1550-cut", 1.55, 1.444, 0.01, 5.0, 9.0, 0.2, 220, false, false},
    {"crystal-buried-980-coarse", 0.98, 2.18, 0.008, 3.0, 50.0, 0.5, 200, false, false},
};
const double HELD_OUT_NOISES[] = {0.005, 0.01, 0.02};
const int HELD_OUT_SEEDS[] = {101, 102, 103, 104, 105};

// The array lengths are deduced from the tables, so they need no separate counts. The seed varies
// fastest, then the noise, then the guide.
template <std::size_t G, std::size_t N, std::size_t S>
std::vector<CaseSetup> everyCombination(const Guide (&guides)[G], const double (&noises)[N], const int (&seeds)[S]) {
  std::vector<CaseSetup> cases;
  for (const Guide& g : guides) {
    for (double noise : noises) {
      // Guide name, noise and seed together name a case's scratch directory, so the combination
      // must be unique within a set; two equal ones could run at once in the same directory.
      for (int seed : seeds) cases.push_back({g, noise, seed});
    }
  }
  return cases;
}

}  // namespace

// An unknown name gives an empty list instead of an error, and the option parser takes empty to
// mean unknown, so a real set must hold at least one case.
std::vector<CaseSetup> caseSet(const std::string& name) {
  if (name == "check") return everyCombination(CHECK_GUIDES, CHECK_NOISES, CHECK_SEEDS);
  if (name == "tuning") return everyCombination(TUNING_GUIDES, TUNING_NOISES, TUNING_SEEDS);
  if (name == "held-out") return everyCombination(HELD_OUT_GUIDES, HELD_OUT_NOISES, HELD_OUT_SEEDS);
  return {};
}

}  // namespace wgindex::evaluation
