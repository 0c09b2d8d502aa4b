#pragma once
// One synthetic measurement with its truth, and what the program reconstructs
// from it for a given s.
//
// makeCase writes the run directory with wgindex-synth (intensities, or field
// amplitudes, with Gaussian noise of the given share of the peak) and reads
// its truth.txt: at every grid point of the program the mode's true field
// (largest sample 1) and the index difference a perfect measurement gives.
// The index error of a run is judged over two stretches of the grid: the
// region, where the true field is at least REGION_FIELD of its peak, and the
// core, where it is at least CORE_FIELD; both keep FREE_END_SAMPLES sample
// spacings inside the measured stretch, where the spline's free ends have no
// say. indexErrors runs wgindex with the given s, the generator's increment
// and a range over the region, and returns the RMS error of the reconstructed
// index difference over each stretch, in units of dn.
//
// Throws std::runtime_error, naming the program, when a program fails.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace wgindex::evaluation {

inline constexpr double REGION_FIELD = 0.1;
inline constexpr double CORE_FIELD = 0.5;

struct Programs {
  std::string wgindex;
  std::string synth;
  std::string advise;
};

struct Guide {
  const char* name;
  double lambda;  // um
  double nSub;
  double dn;
  double width;   // um
  double centre;  // um
  double dx;      // um
  int npts;
  bool surface;
  bool field;  // field amplitudes instead of intensities
};

struct CaseSetup {
  Guide guide;
  double noise;  // standard deviation, share of the peak
  int seed;
};

struct TruthPoint {
  int k = 0;
  double x = 0.0;
  double field = 0.0;
  double ideal = 0.0;
};

struct SyntheticCase {
  CaseSetup setup;
  std::filesystem::path directory;
  std::map<std::string, std::string> values;  // truth.txt's key-value lines
  std::vector<TruthPoint> grid;
  int regionFirst = 0;  // grid points of the region
  int regionLast = 0;
  double noisePower() const { return std::stod(values.at("s")); }
};

struct IndexErrors {
  double region = 0.0;
  double core = 0.0;
};

struct AdvisorOutput {
  std::string s;
  double noise = 0.0;  // as estimated, in the units of the samples
};

SyntheticCase makeCase(const Programs& programs, const CaseSetup& setup, const std::filesystem::path& directory);
IndexErrors indexErrors(const Programs& programs, const SyntheticCase& run, const std::string& s);
AdvisorOutput adviseOn(const Programs& programs, const SyntheticCase& run);

// wgindex-synth's command line for a case, without the program and directory.
std::vector<std::string> synthArguments(const CaseSetup& setup);

}  // namespace wgindex::evaluation
