#pragma once
// The estimates of the level of n(x), neff − nSub, that a run without a
// measured neff offers, each with a 1-sigma calibrated on the copies of a
// calibrated guide.
//
// The reconstruction fixes n(x) − neff, not neff. Two things give neff:
//   - substrateDecayEstimates: the substrate decay, on each side of the guide
//     that has substrate (a guide under air has it only on the right): the
//     rate of the smoothed field's decay (substrate_decay.hpp,
//     smoothed_field.hpp) beyond the point where the guide's index has fallen
//     within SUBSTRATE_SHARE of dn of nSub, by the wider of the calibrated
//     guide and the refit's Gaussian (whose width the smoothing biases high),
//     measured from the calibrated centre. A residual index ε there lowers the
//     rate's neff − nSub by about ε, so this keeps that bias to a tenth of
//     LEVEL_SHARE_OF_DN (level_decision.hpp). In the substrate the field obeys
//     E'' = γ² E whatever the guide's shape: a measurement of the level.
//   - baselineEstimate: the refit's free baseline (refit_run.hpp), a model's:
//     the Gaussian's far value, fitted over the range.
// Each estimator is applied to the run and, unchanged (the same stretch, the
// same noise weights, the same refit), to every copy of the calibrated guide,
// whose own neff is known; the estimate's 1-sigma is the root-mean-square
// miss of the copies' estimates from it: their scatter and their bias
// together, as the band of n(x) holds both. (The curve fit's covariance is no
// such measure: it takes the residuals as independent, and the smoothed
// profile's are strongly correlated.) The copies' estimates are kept, so that
// estimates made from the same copies can be combined with their correlation.
// A substrate decay's 1-sigma also holds, in quadrature, what the frame's
// background does, which copies made without one cannot show: half the
// difference of the run's estimates with one noise level added to and taken
// from the samples of its stretch (substrate_decay.hpp, offsetRates).
//
// An estimate has no value where its estimator finds nothing in the run (the
// note says why), and no sigma without copies, when the calibration did not
// settle (its copies then need not reproduce the run), or where fewer than
// MIN_COPY_SHARE of the copies give one: the others would describe a chosen
// few.

#include <optional>
#include <string>
#include <vector>

#include "tools/refit/guide_calibration.hpp"
#include "tools/refit/program_runner.hpp"
#include "tools/refit/refit_run.hpp"
#include "tools/refit/substrate_decay.hpp"

namespace wgindex::refit {

inline constexpr double SUBSTRATE_SHARE = 0.01;
inline constexpr double MIN_COPY_SHARE = 0.9;

struct LevelInputs {
  const RunMeasurement* measurement = nullptr;
  double lambda = 0.0;  // µm
  double nSub = 0.0;
  bool surface = false;
  const RefitSummary* refit = nullptr;            // none when no fit converged
  const CalibratedGuide* calibrated = nullptr;    // none without a calibration
  bool calibrationRun = false;                    // asked for, whether it found a guide or not
};

struct LevelEstimate {
  std::string method;           // "the substrate decay on the left (smaller x)", ...
  bool substrate = false;       // a substrate decay; else the refit's baseline
  std::optional<double> value;  // neff − nSub
  std::optional<double> sigma;  // calibrated
  std::vector<std::optional<double>> copyValues;  // the same estimate from each copy
  double copyTruth = 0.0;                         // their guide's own neff − nSub
  int copiesUsed = 0;                             // copies that gave an estimate
  int copies = 0;
  std::optional<double> copiesBias;     // their mean miss
  std::optional<double> copiesScatter;  // and its standard deviation
  // A substrate decay's share from the background (see sigma): the change of
  // its value per noise level of background raised, signed.
  std::optional<double> background;
  std::optional<DecayStretch> stretch;  // the substrate decay's samples
  double stretchFrom = 0.0;             // their positions, the program's x [µm]
  double stretchTo = 0.0;
  std::optional<double> substrateEdge;  // where the substrate was taken to begin
  std::string note;                     // why there is no value or no sigma
};

std::vector<LevelEstimate> substrateDecayEstimates(const LevelInputs& inputs);
LevelEstimate baselineEstimate(const LevelInputs& inputs);

// The 1-sigma of a substrate decay that has a value, calibrated afresh on the
// copies of the inputs' calibrated guide: the same stretch and the run's
// value as they were found.
void calibrateDecay(LevelEstimate& estimate, const LevelInputs& inputs);

}  // namespace wgindex::refit
