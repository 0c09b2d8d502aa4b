#include "tools/refit/guide_calibration.hpp"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "runfiles/reconstruction_rules.hpp"
#include "tools/guide/index_profile.hpp"
#include "tools/guide/index_relation.hpp"
#include "tools/guide/mode_sampling.hpp"
#include "tools/refit/noise_level.hpp"
#include "tools/refit/parallel_runs.hpp"
#include "tools/refit/program_runner.hpp"

namespace wgindex::refit {
namespace {

using Vector = Eigen::VectorXd;
using Matrix = Eigen::MatrixXd;
using runfiles::RECORD_INDEX_SCALE;

// Fine nodes per sample spacing of the mode solver: the field's shape at the
// samples is then right to far better than any measurement's noise.
constexpr int NODES_PER_SAMPLE = 40;
// Relative, logarithmic and width-relative steps of the difference quotients.
constexpr double DN_STEP = 0.02;
constexpr double LOG_WIDTH_STEP = 0.02;
constexpr double CENTRE_STEP = 0.02;
// The copies' mean counts as on the run's refit when every statistic is
// within this share of its scatter over the copies.
constexpr double SETTLED = 0.05;
constexpr double WRITTEN_PRECISION = 1e-6;
// Simulations spent on steps (each costs the R copies), and halvings of one
// Newton step before the search gives up.
constexpr int MAX_STEPS = 12;
constexpr int MAX_HALVINGS = 4;
// The longest Newton step, in difference steps of each coordinate (a quarter
// of the width, a quarter of dn).
constexpr double MAX_STEP_IN_DIFFERENCE_STEPS = 12.5;
// The mode condition for dn at a given neff is met to this (a few units in
// the last place of neff − nSub as the program's results show it).
constexpr double NEFF_TOLERANCE = 1e-10;
constexpr int MAX_ROOT_STEPS = 40;

struct Guide {
  double dn = 0.0;
  double width = 0.0;
  double centre = 0.0;
  double neff = 0.0;
  std::vector<double> field;  // at the samples, largest sample +1
};

struct Simulation {
  Guide guide;
  std::vector<std::optional<Vector>> copies;  // the refit of each copy, when it gave one
  std::vector<CopyCurve> curves;              // of each copy the program ran
  Vector mean;
  Matrix covariance;
  int refits = 0;
  std::string firstFailure;
};

class Calibration {
 public:
  Calibration(const RefitSummary& run, const CalibrationRequest& request)
      : run_(run),
        request_(request),
        fixedNeff_(request.refit.neff.has_value()),
        samples_(request.measurement.samples.begin(), request.measurement.samples.end()),
        clamped_(request.measurement.intensities() &&
                 std::none_of(samples_.begin(), samples_.end(), [](double v) { return v < 0.0; })),
        jobs_(request.jobs > 0 ? request.jobs : availableCores()) {
    if (request.measurement.noise) {
      noise_ = *request.measurement.noise;
    } else {
      const double sigma = tailNoiseLevel(samples_, scaledModel(guideAt(start()).field), clamped_);
      noise_ = {sigma * sigma, 0.0, std::string(NOISE_FROM_RUN_SAMPLES)};
    }
    // Every draw is made before any copy runs, in one order, whatever the
    // order the copies' runs end in.
    std::mt19937_64 random(request.seed);
    std::normal_distribution<double> gaussian;
    draws_.resize(static_cast<std::size_t>(request.copies));
    for (auto& copy : draws_) {
      for (std::size_t i = 0; i < samples_.size(); ++i) copy.push_back(gaussian(random));
    }
  }

  // The run's own refit in the coordinates of the statistics.
  Vector target() const { return statistics(run_); }

  // The guide that the run's refit suggests before any correction. Its
  // coordinates are those of the statistics: ρ·dn in the file's units (what
  // the refit's amplitude is, to first order), ln w and c; with a given neff,
  // ln w and c alone.
  Vector start() const {
    Vector theta(fixedNeff_ ? 2 : 3);
    if (fixedNeff_) {
      theta << std::log(run_.width.value), run_.centre.value;
    } else {
      theta << run_.amplitude.value * RECORD_INDEX_SCALE, std::log(run_.width.value), run_.centre.value;
    }
    return theta;
  }

  Vector steps(const Vector& theta) const {
    Vector h(theta.size());
    const double width = std::exp(theta(fixedNeff_ ? 0 : 1));
    if (fixedNeff_) {
      h << LOG_WIDTH_STEP, CENTRE_STEP * width;
    } else {
      h << DN_STEP * theta(0), LOG_WIDTH_STEP, CENTRE_STEP * width;
    }
    return h;
  }

  Simulation simulate(const Vector& theta) const { return simulate(guideAt(theta)); }

  // The guide at a point with its mode solved, or why it has none.
  struct SolvedGuide {
    std::optional<Guide> guide;
    std::string failure;
  };

  // The guides at several points, their modes solved side by side.
  std::vector<SolvedGuide> guidesAt(const std::vector<Vector>& thetas) const {
    std::vector<SolvedGuide> solved(thetas.size());
    const auto solve = [&](std::size_t j) {
      try {
        solved[j].guide = guideAt(thetas[j]);
      } catch (const FitFailure& e) {
        solved[j].failure = e.what();
      }
    };
    runEach(thetas.size(), jobs_, solve, nullptr);
    return solved;
  }

  Simulation simulate(Guide guide) const {
    Simulation s;
    const int simulation = ++simulations_;
    s.guide = std::move(guide);
    const std::vector<double> model = scaledModel(s.guide.field);
    const auto report = [&](std::size_t done) {
      if (request_.progress) request_.progress(simulation, static_cast<int>(done), request_.copies);
    };
    report(0);
    std::vector<CopyOutcome> outcomes(draws_.size());
    runEach(
        draws_.size(), jobs_,
        [&](std::size_t k) { outcomes[k] = runCopy(noisyCopy(model, draws_[k], noise_, clamped_)); }, report);
    // In the copies' order, whichever order their runs ended in.
    std::vector<Vector> found;
    for (CopyOutcome& outcome : outcomes) {
      if (outcome.curve) s.curves.push_back(std::move(*outcome.curve));
      s.copies.push_back(outcome.refit);
      if (outcome.refit) found.push_back(*outcome.refit);
      if (!outcome.failure.empty() && s.firstFailure.empty()) s.firstFailure = outcome.failure;
    }
    s.refits = static_cast<int>(found.size());
    if (s.refits < 2) {
      throw FitFailure("fewer than two copies of the guide gave a refit" +
                       (s.firstFailure.empty() ? std::string() : ": " + s.firstFailure));
    }
    const Eigen::Index statistics = found.front().size();
    s.mean = Vector::Zero(statistics);
    for (const Vector& v : found) s.mean += v;
    s.mean /= s.refits;
    s.covariance = Matrix::Zero(statistics, statistics);
    for (const Vector& v : found) s.covariance += (v - s.mean) * (v - s.mean).transpose();
    s.covariance /= s.refits - 1;
    return s;
  }

  // dn, w, c and neff of the guide at theta.
  static Vector guideValues(const Guide& g) {
    Vector v(4);
    v << g.dn, g.width, g.centre, g.neff;
    return v;
  }

  // The candidate at theta as a guide, before its mode is solved: with a
  // given neff its dn is not known until it is.
  CalibrationAttempt candidate(const Vector& theta) const {
    CalibrationAttempt a;
    a.copies = request_.copies;
    if (fixedNeff_) {
      a.width = std::exp(theta(0));
      a.centre = theta(1);
    } else {
      a.dn = theta(0) / (RECORD_INDEX_SCALE * guide::waveNumberRatio());
      a.width = std::exp(theta(1));
      a.centre = theta(2);
    }
    return a;
  }

  const NoiseModel& noise() const { return noise_; }

  // The 1-sigma of the noise each sample of the guide's copies was given.
  std::vector<double> sampleNoise(const Guide& g) const {
    std::vector<double> sigma;
    for (double y : scaledModel(g.field)) sigma.push_back(noise_.sigmaAt(y));
    return sigma;
  }

 private:
  // What one copy gave: its reconstructed curve and its refit, as far as the
  // program and the refit got, and why not further.
  struct CopyOutcome {
    std::optional<CopyCurve> curve;
    std::optional<Vector> refit;
    std::string failure;
  };

  // The program's run on the copy, and the refit of what it reconstructed,
  // whose level the copy's curve keeps. Touches nothing but its own: the
  // copies run side by side.
  CopyOutcome runCopy(const std::vector<double>& copy) const {
    CopyOutcome outcome;
    const ProgramRun program = runOnSamples(request_.program, request_.measurement, copy);
    outcome.failure = program.failure;
    if (!outcome.failure.empty()) return outcome;
    try {
      outcome.curve = reconstructedCurve(program.records, program.log, copy);
      RefitRequest refit = request_.refit;
      refit.records = program.records;
      refit.log = program.log;
      refit.logName = "the console output of a copy";
      const RefitSummary copyRefit = refitRun(refit);
      outcome.refit = statistics(copyRefit);
      outcome.curve->refitNeffMinusNsub = copyRefit.neffMinusNsub.value;
    } catch (const std::exception& e) {
      outcome.failure = e.what();
    }
    return outcome;
  }

  Vector statistics(const RefitSummary& refit) const {
    Vector t(fixedNeff_ ? 2 : 3);
    if (fixedNeff_) {
      t << std::log(refit.width.value), refit.centre.value;
    } else {
      // In the file's units (RECORD_INDEX_SCALE · index), of order one like the others.
      t << refit.amplitude.value * RECORD_INDEX_SCALE, std::log(refit.width.value), refit.centre.value;
    }
    return t;
  }

  Guide guideWith(double dn, double width, double centre) const {
    const guide::GaussianGuide shape{request_.refit.nSub, dn, width, centre, request_.surface};
    guide::SamplingRequest sampling;
    sampling.lambda = request_.lambda;
    sampling.dx = request_.measurement.description.dx;
    sampling.npts = request_.measurement.description.npts;
    sampling.nodesPerSample = NODES_PER_SAMPLE;
    sampling.listGuidedModes = false;  // the fundamental is all the calibration compares
    try {
      const guide::SampledMode mode = guide::sampleGuidedMode(guide::gaussianProfile(shape), sampling);
      return {dn, width, centre, mode.neff, mode.samples};
    } catch (const guide::NoSuchMode& e) {
      throw FitFailure(std::string("a candidate guide has no mode to compare with: ") + e.what());
    }
  }

  Guide guideAt(const Vector& theta) const {
    if (!fixedNeff_) {
      return guideWith(theta(0) / (RECORD_INDEX_SCALE * guide::waveNumberRatio()), std::exp(theta(1)), theta(2));
    }
    return guideWithNeff(std::exp(theta(0)), theta(1));
  }

  // The dn for which the guide's fundamental mode has the given neff, by
  // secant steps from the amplitude's dn (neff rises with dn).
  Guide guideWithNeff(double width, double centre) const {
    const double wanted = *request_.refit.neff;
    double dn0 = run_.amplitude.value / guide::waveNumberRatio();
    double dn1 = dn0 * 1.05;
    Guide g0 = guideWith(dn0, width, centre);
    Guide g1 = guideWith(dn1, width, centre);
    for (int k = 0; k < MAX_ROOT_STEPS && std::abs(g1.neff - wanted) > NEFF_TOLERANCE; ++k) {
      const double slope = (g1.neff - g0.neff) / (dn1 - dn0);
      double next = dn1 - (g1.neff - wanted) / slope;
      // Keep the step within a factor of two of where it stands.
      next = std::clamp(next, 0.5 * dn1, 2.0 * dn1);
      dn0 = dn1;
      g0 = std::move(g1);
      dn1 = next;
      g1 = guideWith(dn1, width, centre);
    }
    return g1;
  }

  // The candidate's field as the run measured it (intensities or amplitudes),
  // scaled to the samples by least squares.
  std::vector<double> scaledModel(const std::vector<double>& field) const {
    std::vector<double> model(field.size());
    double cross = 0.0, square = 0.0;
    for (std::size_t i = 0; i < field.size(); ++i) {
      model[i] = request_.measurement.intensities() ? field[i] * field[i] : field[i];
      cross += model[i] * samples_[i];
      square += model[i] * model[i];
    }
    const double scale = cross / square;
    for (double& m : model) m *= scale;
    return model;
  }

  const RefitSummary& run_;
  const CalibrationRequest& request_;
  bool fixedNeff_;
  std::vector<double> samples_;
  bool clamped_;
  int32_t jobs_;
  NoiseModel noise_;
  std::vector<std::vector<double>> draws_;  // standard normal, copy k, sample i
  mutable int simulations_ = 0;             // run so far, for the progress reports
};

// The largest miss of the copies' mean on the run's refit, in units of the
// copies' scatter; for a measurement without noise, whose copies all agree, in
// units of the digits the program writes (seven significant ones).
double miss(const Simulation& s, const Vector& target) {
  double largest = 0.0;
  for (Eigen::Index j = 0; j < target.size(); ++j) {
    const double scatter = std::max(std::sqrt(s.covariance(j, j)), WRITTEN_PRECISION * (std::abs(target(j)) + 1.0));
    largest = std::max(largest, std::abs(s.mean(j) - target(j)) / scatter);
  }
  return largest;
}

// The mean change from one simulation to another over the copies that gave a
// refit in both: with the same random signs, a copy that fails in one of them
// would otherwise move the mean by far more than the guide's change does.
Vector pairedChange(const Simulation& from, const Simulation& to) {
  Vector sum = Vector::Zero(from.mean.size());
  int pairs = 0;
  for (std::size_t k = 0; k < from.copies.size(); ++k) {
    if (!from.copies[k] || !to.copies[k]) continue;
    sum += *to.copies[k] - *from.copies[k];
    ++pairs;
  }
  return pairs == 0 ? Vector(to.mean - from.mean) : Vector(sum / pairs);
}

struct Derivatives {
  Matrix ofRefit;  // J: the copies' mean refit by the coordinates
  Matrix ofGuide;  // G: dn, w, c, neff by the coordinates
};

// Every simulation the search runs, with what came of it; a candidate that
// gives nothing to compare (no mode, too few refits) is recorded and left.
class Search {
 public:
  Search(const Calibration& calibration, const Vector& target) : calibration_(calibration), target_(target) {}

  std::optional<Simulation> attempt(const Vector& theta, const char* role) {
    return attempt(theta, role, [&] { return calibration_.simulate(theta); });
  }

  // By forward differences, with the same copies; nothing when a moved
  // candidate gives nothing. The moved guides' modes are solved side by side
  // first, then each is simulated in turn.
  std::optional<Derivatives> derivativesAt(const Vector& theta, const Simulation& at) {
    const Vector h = calibration_.steps(theta);
    std::vector<Vector> moved(static_cast<std::size_t>(theta.size()), theta);
    for (Eigen::Index j = 0; j < theta.size(); ++j) moved[static_cast<std::size_t>(j)](j) += h(j);
    std::vector<Calibration::SolvedGuide> guides = calibration_.guidesAt(moved);
    Derivatives d{Matrix(theta.size(), theta.size()), Matrix(4, theta.size())};
    for (Eigen::Index j = 0; j < theta.size(); ++j) {
      Calibration::SolvedGuide& solved = guides[static_cast<std::size_t>(j)];
      const std::optional<Simulation> m = attempt(moved[static_cast<std::size_t>(j)], "a difference step", [&] {
        if (!solved.guide) throw FitFailure(solved.failure);
        return calibration_.simulate(std::move(*solved.guide));
      });
      if (!m) return std::nullopt;
      d.ofRefit.col(j) = pairedChange(at, *m) / h(j);
      d.ofGuide.col(j) = (Calibration::guideValues(m->guide) - Calibration::guideValues(at.guide)) / h(j);
    }
    return d;
  }

  [[noreturn]] void fail(const std::string& why) const { throw CalibrationFailure(why, attempts_); }

  std::vector<CalibrationAttempt> attempts() const { return attempts_; }

 private:
  // The candidate at theta, simulated by `simulate`, recorded with what came
  // of it.
  template <typename Simulate>
  std::optional<Simulation> attempt(const Vector& theta, const char* role, const Simulate& simulate) {
    CalibrationAttempt a = calibration_.candidate(theta);
    a.role = role;
    try {
      Simulation s = simulate();
      a.dn = s.guide.dn;
      a.refits = s.refits;
      a.miss = miss(s, target_);
      a.failure = s.firstFailure;
      attempts_.push_back(a);
      return s;
    } catch (const FitFailure& e) {
      a.failure = e.what();
      a.gaveNothing = true;
      attempts_.push_back(a);
      return std::nullopt;
    }
  }

  const Calibration& calibration_;
  const Vector& target_;
  std::vector<CalibrationAttempt> attempts_;
};

// A Newton step kept within a quarter of the width (and of dn) of where it
// stands: the smoothing makes the refit's response to the guide strongly
// nonlinear, and a long step from derivatives taken far away can leave the
// region where the guide still has a mode worth comparing.
Vector limitedStep(const Calibration& calibration, const Vector& theta, Vector step) {
  const Vector h = calibration.steps(theta);
  double largest = 0.0;
  for (Eigen::Index j = 0; j < step.size(); ++j) largest = std::max(largest, std::abs(step(j)) / h(j));
  const double allowed = MAX_STEP_IN_DIFFERENCE_STEPS;
  return largest > allowed ? Vector(step * (allowed / largest)) : step;
}

// The calibration set up at the run's refit, whose guide sets the copies'
// noise level when the run has no noise model: a refit whose guide has no
// mode leaves nothing to compare.
Calibration setUp(const RefitSummary& run, const CalibrationRequest& request) {
  try {
    return Calibration(run, request);
  } catch (const FitFailure& e) {
    CalibrationAttempt a;
    a.role = "the refit's own guide";
    if (!request.refit.neff) a.dn = run.amplitude.value / guide::waveNumberRatio();
    a.width = run.width.value;
    a.centre = run.centre.value;
    a.copies = request.copies;
    a.gaveNothing = true;
    a.failure = e.what();
    throw CalibrationFailure("the guide of the refit's own parameters gave nothing to compare with the run", {a});
  }
}

}  // namespace

CalibratedGuide calibrateGuide(const RefitSummary& run, const CalibrationRequest& request) {
  const Calibration calibration = setUp(run, request);
  const Vector target = calibration.target();
  Search search(calibration, target);
  Vector theta = calibration.start();
  std::optional<Simulation> first = search.attempt(theta, "the refit's own guide");
  if (!first) search.fail("the guide of the refit's own parameters gave nothing to compare with the run");
  Simulation at = std::move(*first);
  CalibratedGuide result;
  result.copies = request.copies;

  // First as if the bias were the same at the truth as at the run's refit:
  // often most of the way.
  if (miss(at, target) > SETTLED) {
    const Vector shifted = theta - (at.mean - target);
    std::optional<Simulation> trial = search.attempt(shifted, "the refit's guide less its copies' bias");
    ++result.steps;
    if (trial && miss(*trial, target) < miss(at, target)) {
      theta = shifted;
      at = std::move(*trial);
    }
  }

  // Then Newton steps with derivatives taken afresh, halved until they help.
  std::optional<Derivatives> d = search.derivativesAt(theta, at);
  if (!d) search.fail("the guides a difference step away gave nothing to compare, so no step could be taken");
  while (miss(at, target) > SETTLED && result.steps < MAX_STEPS) {
    Vector step = limitedStep(calibration, theta, Eigen::FullPivLU<Matrix>(d->ofRefit).solve(target - at.mean));
    bool improved = false;
    for (int halving = 0; halving < MAX_HALVINGS && !improved; ++halving, step /= 2.0) {
      std::optional<Simulation> trial = search.attempt(theta + step, halving == 0 ? "a Newton step" : "a halved step");
      ++result.steps;
      if (trial && miss(*trial, target) < miss(at, target)) {
        theta += step;
        at = std::move(*trial);
        improved = true;
      }
    }
    if (!improved) break;
    // Where the derivatives cannot be taken afresh, those of the step
    // before carry the scatter back.
    std::optional<Derivatives> fresh = search.derivativesAt(theta, at);
    if (!fresh) break;
    d = std::move(fresh);
  }
  result.settled = miss(at, target) <= SETTLED;

  // The scatter of one refit, plus that of the copies' mean, carried back.
  const Matrix inverse = Eigen::FullPivLU<Matrix>(d->ofRefit).inverse();
  const Matrix thetaCovariance = inverse * (at.covariance * (1.0 + 1.0 / at.refits)) * inverse.transpose();
  const Matrix guideCovariance = d->ofGuide * thetaCovariance * d->ofGuide.transpose();
  const auto sigma = [&guideCovariance](int k) { return std::sqrt(std::max(guideCovariance(k, k), 0.0)); };
  result.dn = {at.guide.dn, sigma(0)};
  result.width = {at.guide.width, sigma(1)};
  result.centre = {at.guide.centre, sigma(2)};
  result.neffMinusNsub = {at.guide.neff - request.refit.nSub, request.refit.neff ? 0.0 : sigma(3)};
  result.refits = at.refits;
  result.firstFailure = at.firstFailure;
  result.curves = std::move(at.curves);
  result.sampleNoise = calibration.sampleNoise(at.guide);
  result.attempts = search.attempts();
  result.noise = calibration.noise();
  return result;
}

}  // namespace wgindex::refit
