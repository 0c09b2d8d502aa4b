#pragma once
// A self-check of the reported index profile against the light it came from:
// does the guide that the refit reports carry a mode that looks like the
// measured line?
//
// selfCheck(request) solves the guided TE modes (the guide library's mode
// solver) of each profile the request holds: the calibrated Gaussian guide,
// and the reconstructed n(x) where it is defined (profile.csv's trusted rows,
// with n(0) at the surface when there is one), continued into the substrate
// along the calibrated guide's fall-off (sampled_profile.hpp). For each it
// compares the fundamental mode's intensity (its field, for field data) at
// the run's samples with the samples themselves, scaled to them by weighted
// least squares, over the samples where the mode's amplitude is at least
// TRUSTED_FIELD_SHARE of its peak (where profile.csv is read):
//
//   chi² = Σ (y − a m)² / σ²,    reported per sample, chi² / N,
//
// with σ² = run_a + run_b · a m from prepare.json's noise model, the
// measurement's (preparedNoise, prepared_offset.hpp; the model's value rather
// than the sample's, whose noise would pull its own weight), or without one
// the run's own level where the mode has died out (tailNoiseLevel,
// noise_level.hpp), the same on every sample. A profile that
// explains the line to its noise gives about 1; one that misses it, or a line
// that is not one mode's, gives more. Its neff is set beside the neff used.
//
// The calibrated guide is only known to within its 1-sigma, and the line,
// averaged over many camera lines, is often more exact than that: so the
// guide is also moved to the one closest to the line within its band, by
// least squares over the line's chi² plus ((θ − θ_cal)/σ_cal)² for its dn, w
// and c (Gauss-Newton steps with differences), and that guide's chi² / N is
// what the check judges; how far it had to move, the largest |θ − θ_cal| /
// σ_cal, is reported beside it. A single-mode line of a guide within its
// band then gives about 1; a line no guide near the reported one explains,
// more.
//
// The reconstruction itself is set against the calibration's copies, which
// are what a single mode of the calibrated guide reconstructs to: over the
// trusted rows, D = mean of (δ − mean of the copies' δ)² / their variance,
// for the run and for every copy against the others. A run that is one more
// such copy lies among them; one whose light is not one mode's, or whose
// guide is no Gaussian, lies beyond them all (the share of copies beyond the
// run is reported, about 1/(R + 1) or less then). It is a note, not a
// warning: a run whose copies were given less noise than it holds lies
// beyond them too.
//
// Where the calibrated guide guides a second mode, the line is fitted again
// as a sum of the closest guide's two modes' intensities (the calibrated
// guide's own miss of the line would pass for a second mode), and the
// second's share of the power (the sum of its scaled intensity over the
// samples, over both) is given with its 1-sigma from that fit (with the
// calibrated guide's modes where the closest guides one alone); for
// intensity data only, since fields do not add so. The measured line itself is searched for a second peak (a
// rise of more than PEAK_RISE noise levels of a running mean over
// RUNNING_MEAN samples, above SECOND_PEAK_FLOOR of the peak, beyond a dip from
// the main one) and for a node (such a dip down to within the noise of zero).
//
// warnings lists, one sentence each, what points to a multimode near field
// or a profile that does not explain the line: the closest guide's chi² / N
// above CHI2_WARNING, or its move beyond MOVE_WARNING sigmas, a
// second mode's share above SHARE_WARNING and 3 of its sigmas, a second peak
// or a node; notes what the reader should know without alarm (a second
// guided mode that the line shows none of, a reconstruction beyond the
// copies). A profile whose modes cannot be
// solved is reported with the reason, never thrown.

#include <optional>
#include <string>
#include <vector>

#include "tools/guide/index_profile.hpp"
#include "tools/guide/sampled_profile.hpp"
#include "tools/refit/index_profile_table.hpp"
#include "tools/refit/prepared_offset.hpp"
#include "tools/refit/program_runner.hpp"
#include "tools/refit/refit_run.hpp"

namespace wgindex::refit {

inline constexpr double CHI2_WARNING = 1.5;
inline constexpr double MOVE_WARNING = 3.0;
inline constexpr double SHARE_WARNING = 0.02;
inline constexpr int RUNNING_MEAN = 5;
inline constexpr double PEAK_RISE = 8.0;
inline constexpr double SECOND_PEAK_FLOOR = 0.02;

struct SelfCheckRequest {
  RunMeasurement measurement;
  double lambda = 0.0;  // µm
  double nSub = 0.0;
  double neffUsed = 0.0;
  double neffSigma = 0.0;  // 0 when given
  guide::GaussianGuide guide;                  // the calibrated guide
  guide::GaussianGuide guideSigma;             // its 1-sigma in dn, width and centre
  std::vector<guide::ProfilePoint> profile;    // the reconstructed n(x), the program's x
  // δ at the trusted rows, of the run and of each copy (empty where a copy
  // did not compute a row).
  std::vector<double> runDelta;
  std::vector<std::vector<std::optional<double>>> copiesDelta;
};

struct CopiesComparison {
  int copies = 0;         // copies compared (0: too few to compare)
  double run = 0.0;       // D of the run
  double median = 0.0;    // of the copies' D
  int beyond = 0;         // copies whose D is at least the run's
};

struct ModeCheck {
  std::string profile;   // which profile
  std::string failure;   // why no mode, when there is none
  int guided = 0;
  double neff = 0.0;
  std::optional<double> secondNeff;
  double chi2 = 0.0;
  int samples = 0;
  std::optional<Estimate> secondShare;
  // The guide closest to the line within the calibrated one's band (the
  // calibrated guide's check only).
  std::optional<guide::GaussianGuide> closest;
  double closestNeff = 0.0;
  double closestChi2 = 0.0;
  int closestSamples = 0;
  double closestMove = 0.0;  // the largest |θ − θ_cal| / σ_cal

  double chi2PerSample() const { return samples > 0 ? chi2 / samples : 0.0; }
  double closestChi2PerSample() const { return closestSamples > 0 ? closestChi2 / closestSamples : 0.0; }
};

struct LineShape {
  std::vector<double> peaks;  // the program's x of the main peak and any other
  bool node = false;
};

struct SelfCheck {
  std::string noiseSource;
  double neffUsed = 0.0;
  double neffSigma = 0.0;
  std::vector<ModeCheck> checks;
  LineShape line;
  CopiesComparison reconstruction;
  std::vector<std::string> warnings;
  std::vector<std::string> notes;
};

SelfCheck selfCheck(const SelfCheckRequest& request);
// The measured line's search for a second peak and a node alone.
LineShape lineShape(const SelfCheckRequest& request);

// The reconstructed n(x) where profile.csv defines it: the trusted rows with
// an n, at the program's x, led by n(0) at the surface when there is one.
std::vector<guide::ProfilePoint> reportedProfile(const ProfileRequest& request, const IndexProfileTable& table,
                                                 std::optional<double> surfaceIndex);

// The run's and the copies' δ at the trusted rows, for the request.
void trustedDeltas(const ProfileRequest& request, const IndexProfileTable& table, SelfCheckRequest& check);

// The "self_check" object of refit.json, and the report's paragraph; the
// object's "summary", a few words for the plot, is selfCheckSummary.
std::string selfCheckSummary(const SelfCheck& check);
std::string selfCheckJson(const SelfCheck& check);
std::string selfCheckReport(const SelfCheck& check);

}  // namespace wgindex::refit
