/*
 * Makes each estimate in two steps: a value from the run, then a 1-sigma from applying the same
 * estimator to the copies, whose true level is known. For a decay, the stretch of samples is
 * chosen once on the run and reused for every copy; for the baseline, the copies' refitted levels
 * are already stored with their curves. Both end in calibrate, which either sets sigma or leaves a
 * note saying why not.
 */
#include "tools/refit/level_estimate.hpp"

#include <algorithm>
#include <cmath>

#include "runfiles/sample_position.hpp"
#include "tools/common/program_traps.hpp"
#include "tools/guide/index_relation.hpp"
#include "tools/refit/smoothed_field.hpp"

namespace wgindex::refit {
namespace {

// Why an estimate has no copies to calibrate it.
std::string noCopies(const LevelInputs& in) {
  return in.calibrationRun ? "the calibration found no guide, whose copies would calibrate its 1-sigma"
                           : "no copies to calibrate its 1-sigma (--calibrate R)";
}

// The root-mean-square miss of the copies' estimates from their guide's own
// neff − nSub, when enough of them gave one.
void calibrate(LevelEstimate& e, const CalibratedGuide& g, std::vector<std::optional<double>> copies) {
  // Adds to copiesUsed without clearing it, and leaves sigma alone unless it can set it, so both
  // must be fresh on entry.
  e.copies = static_cast<int>(copies.size());
  e.copyTruth = g.neffMinusNsub.value;
  e.copiesBias.reset();
  e.copiesScatter.reset();
  double sum = 0.0, squares = 0.0;
  for (const std::optional<double>& v : copies) {
    if (!v || !std::isfinite(*v)) continue;
    sum += *v - e.copyTruth;
    squares += (*v - e.copyTruth) * (*v - e.copyTruth);
    ++e.copiesUsed;
  }
  e.copyValues = std::move(copies);
  if (e.copiesUsed >= 2) {
    const double n = e.copiesUsed;
    e.copiesBias = sum / n;
    // The usual n − 1 standard deviation from running sums; rounding can take the difference
    // slightly below 0 when the copies nearly coincide, hence the max.
    e.copiesScatter = std::sqrt(std::max(squares - sum * sum / n, 0.0) / (n - 1.0));
  }
  // The first case that applies gives the note, and only the last sets sigma. Of 20 copies at
  // least 18 must have given a value.
  if (e.copies == 0) {
    e.note = "the calibrated guide has no copies";
  } else if (!g.settled) {
    e.note = "the calibration did not settle, so its copies need not reproduce the run";
  } else if (e.copiesUsed < 2 || e.copiesUsed < MIN_COPY_SHARE * e.copies) {
    e.note = "only " + std::to_string(e.copiesUsed) + " of the " + std::to_string(e.copies) +
             " copies gave one, too few to calibrate its 1-sigma";
  } else if (e.substrate && !e.background) {
    e.note = "a noise level of background more or less leaves no decay to tell, so its 1-sigma is not known";
  } else {
    // The mean square is about the truth, so bias is included. A miss of 3e-5 with a background
    // share of 4e-5 gives 5e-5.
    e.sigma = std::sqrt(squares / e.copiesUsed + (e.background ? *e.background * *e.background : 0.0));
  }
}

// The smoothed field of the run, or of a copy from its samples, with the
// noise the copies were given.
DecayField decayField(const LevelInputs& in, const std::vector<float>& samples) {
  // Needs in.calibrated for the noise. The intensities come from the run even when the samples are
  // a copy's, so run and copies are weighted alike.
  const RunMeasurement& m = *in.measurement;
  DecayField f;
  for (int32_t i = 1; i <= m.description.npts; ++i) f.x.push_back(runfiles::samplePosition(i, m.description.dx));
  f.field = smoothedField(m, samples);
  f.noise = in.calibrated->sampleNoise;
  f.intensities = m.intensities();
  return f;
}

std::optional<double> decayLevel(const LevelInputs& in, const DecayField& f, const DecayStretch& s) {
  const std::optional<double> rate = decayRate(f, s);
  if (!rate) return std::nullopt;
  return guide::effectiveIndexFromDecay(*rate, in.nSub, in.lambda);
}

LevelEstimate decayEstimate(const LevelInputs& in, Side side) {
  LevelEstimate e;
  e.substrate = true;
  e.method = side == Side::Left ? "the substrate decay on the left (smaller x)"
                                : "the substrate decay on the right (larger x)";
  if (in.calibrated == nullptr) {
    e.note = "it needs the calibrated guide, its copies and their noise: " + noCopies(in);
    return e;
  }
  const CalibratedGuide& g = *in.calibrated;
  const double width = std::max(g.width.value, in.refit != nullptr ? in.refit->width.value : 0.0);
  // The distance at which exp(−(d/width)²) has fallen to SUBSTRATE_SHARE: sqrt(ln 100) is about
  // 2.15, so a width of 2 µm puts the edge 4.29 µm from the centre.
  const double reach = width * std::sqrt(std::log(1.0 / SUBSTRATE_SHARE));
  e.substrateEdge = side == Side::Right ? g.centre.value + reach : g.centre.value - reach;
  const DecayField run = decayField(in, in.measurement->samples);
  const StretchChoice choice = substrateStretch(run, side, *e.substrateEdge);
  if (!choice.stretch) {
    e.note = choice.reason;
    return e;
  }
  e.stretch = choice.stretch;
  e.stretchFrom = run.x[choice.stretch->first];
  e.stretchTo = run.x[choice.stretch->last];
  e.value = decayLevel(in, run, *choice.stretch);
  if (!e.value) {
    e.note = "the smoothed field does not fall away from the guide over these samples";
    return e;
  }
  if (const std::optional<OffsetRates> shifted = offsetRates(run, *choice.stretch)) {
    // Half the difference, with its sign kept: the signs on the two sides decide whether the
    // background correlates their errors positively or negatively when they are combined. Without
    // shifted rates it stays empty, and calibrate then withholds sigma.
    e.background = (guide::effectiveIndexFromDecay(shifted->raised, in.nSub, in.lambda) -
                    guide::effectiveIndexFromDecay(shifted->lowered, in.nSub, in.lambda)) /
                   2.0;
  }
  calibrateDecay(e, in);
  return e;
}

}  // namespace

// Needs in.calibrated and e.stretch set. It clears what an earlier calibration left, so it can be
// repeated on the same estimate; value, stretch and background are kept.
void calibrateDecay(LevelEstimate& e, const LevelInputs& in) {
  e.sigma.reset();
  e.copiesUsed = 0;
  e.note.clear();
  std::vector<std::optional<double>> copies;
  for (const CopyCurve& c : in.calibrated->curves) {
    try {
      copies.push_back(decayLevel(in, decayField(in, c.samples), *e.stretch));
    } catch (const tools::ProgramArithmeticError&) {
      // The empty entry also holds the copy's place, so that index k means the same copy on both
      // sides.
      copies.emplace_back();  // a copy the program's smoothing could not take gives none
    }
  }
  calibrate(e, *in.calibrated, std::move(copies));
}

LevelEstimate baselineEstimate(const LevelInputs& in) {
  LevelEstimate e;
  e.method = "the refit's baseline";
  if (in.refit == nullptr) {
    e.note = "no fit of the Gaussian converged";
    return e;
  }
  // Tested before the value is stored, since a NaN in the optional would pass for an estimate.
  if (!std::isfinite(in.refit->neffMinusNsub.value)) {
    e.note = "the baseline implies no real effective index";
    return e;
  }
  e.value = in.refit->neffMinusNsub.value;
  if (in.calibrated == nullptr) {
    e.note = noCopies(in);
    return e;
  }
  std::vector<std::optional<double>> copies;
  for (const CopyCurve& c : in.calibrated->curves) copies.push_back(c.refitNeffMinusNsub);
  calibrate(e, *in.calibrated, std::move(copies));
  return e;
}

std::vector<LevelEstimate> substrateDecayEstimates(const LevelInputs& in) {
  std::vector<LevelEstimate> estimates;
  // A guide under air has its substrate on the right alone.
  if (!in.surface) estimates.push_back(decayEstimate(in, Side::Left));
  estimates.push_back(decayEstimate(in, Side::Right));
  return estimates;
}

}  // namespace wgindex::refit
