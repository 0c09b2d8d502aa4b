#include "tools/refit/guide_calibration.hpp"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "tools/refit/index_relation.hpp"
#include "tools/refit/program_runner.hpp"
#include "tools/synth/index_profile.hpp"
#include "tools/synth/mode_sampling.hpp"

namespace wgindex::refit {
namespace {

using Vector = Eigen::VectorXd;
using Matrix = Eigen::MatrixXd;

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
constexpr int MAX_STEPS = 8;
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
  Vector mean;
  Matrix covariance;
  int refits = 0;
  std::string firstFailure;
};

class Calibration {
 public:
  Calibration(const RefitSummary& run, const CalibrationRequest& request)
      : run_(run), request_(request), fixedNeff_(request.refit.neff.has_value()) {
    std::mt19937_64 random(request.seed);
    signs_.resize(static_cast<std::size_t>(request.copies));
    for (auto& copy : signs_) {
      for (std::size_t i = 0; i < request.measurement.samples.size(); ++i) {
        copy.push_back((random() >> 63) != 0 ? 1.0 : -1.0);
      }
    }
  }

  // The run's own refit in the coordinates of the statistics.
  Vector target() const { return statistics(run_); }

  // The guide that the run's refit suggests before any correction.
  Vector start() const {
    const double dn = run_.amplitude.value / waveNumberRatio();
    Vector theta(fixedNeff_ ? 2 : 3);
    if (fixedNeff_) {
      theta << std::log(run_.width.value), run_.centre.value;
    } else {
      theta << dn, std::log(run_.width.value), run_.centre.value;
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

  Simulation simulate(const Vector& theta) const {
    Simulation s;
    s.guide = guideAt(theta);
    const std::vector<double> model = scaledModel(s.guide.field);
    const std::vector<float>& raw = request_.measurement.samples;
    std::vector<Vector> found;
    for (const std::vector<double>& signs : signs_) {
      std::vector<double> copy(raw.size());
      for (std::size_t i = 0; i < raw.size(); ++i) {
        copy[i] = model[i] + signs[i] * (raw[i] - model[i]);
        // A detector records no negative intensity, and the program takes
        // the square root of every intensity.
        if (request_.measurement.intensities) copy[i] = std::max(copy[i], 0.0);
      }
      const ProgramRun program = runOnSamples(request_.program, request_.measurement, copy);
      std::string failure = program.failure;
      if (failure.empty()) {
        try {
          RefitRequest refit = request_.refit;
          refit.records = program.records;
          refit.log = program.log;
          refit.logName = "the console output of a copy";
          found.push_back(statistics(refitRun(refit)));
        } catch (const std::exception& e) {
          failure = e.what();
        }
      }
      if (!failure.empty() && s.firstFailure.empty()) s.firstFailure = failure;
    }
    s.refits = static_cast<int>(found.size());
    if (s.refits < 2) {
      throw FitFailure("fewer than two copies of the guide gave a refit" +
                       (s.firstFailure.empty() ? std::string() : ": " + s.firstFailure));
    }
    s.mean = Vector::Zero(theta.size());
    for (const Vector& v : found) s.mean += v;
    s.mean /= s.refits;
    s.covariance = Matrix::Zero(theta.size(), theta.size());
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

 private:
  Vector statistics(const RefitSummary& refit) const {
    Vector t(fixedNeff_ ? 2 : 3);
    if (fixedNeff_) {
      t << std::log(refit.width.value), refit.centre.value;
    } else {
      // In the file's units (1000 · index), of order one like the others.
      t << refit.amplitude.value * 1000.0, std::log(refit.width.value), refit.centre.value;
    }
    return t;
  }

  Guide guideWith(double dn, double width, double centre) const {
    const synth::GaussianGuide shape{request_.refit.nSub, dn, width, centre, request_.surface};
    synth::SamplingRequest sampling;
    sampling.lambda = request_.lambda;
    sampling.dx = request_.measurement.dx;
    sampling.npts = request_.measurement.npts;
    sampling.nodesPerSample = NODES_PER_SAMPLE;
    try {
      const synth::SampledMode mode = synth::sampleGuidedMode(synth::gaussianProfile(shape), sampling);
      return {dn, width, centre, mode.neff, mode.samples};
    } catch (const synth::NoSuchMode& e) {
      throw FitFailure(std::string("a candidate guide has no mode to compare with: ") + e.what());
    }
  }

  Guide guideAt(const Vector& theta) const {
    if (!fixedNeff_) return guideWith(theta(0), std::exp(theta(1)), theta(2));
    return guideWithNeff(std::exp(theta(0)), theta(1));
  }

  // The dn for which the guide's fundamental mode has the given neff, by
  // secant steps from the amplitude's dn (neff rises with dn).
  Guide guideWithNeff(double width, double centre) const {
    const double wanted = *request_.refit.neff;
    double dn0 = run_.amplitude.value / waveNumberRatio();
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
    const std::vector<float>& raw = request_.measurement.samples;
    std::vector<double> model(field.size());
    double cross = 0.0, square = 0.0;
    for (std::size_t i = 0; i < field.size(); ++i) {
      model[i] = request_.measurement.intensities ? field[i] * field[i] : field[i];
      cross += model[i] * raw[i];
      square += model[i] * model[i];
    }
    const double scale = cross / square;
    for (double& m : model) m *= scale;
    return model;
  }

  const RefitSummary& run_;
  const CalibrationRequest& request_;
  bool fixedNeff_;
  std::vector<std::vector<double>> signs_;  // copy k, sample i
};

bool isSettled(const Simulation& s, const Vector& target) {
  for (Eigen::Index j = 0; j < target.size(); ++j) {
    if (std::abs(s.mean(j) - target(j)) > SETTLED * std::sqrt(s.covariance(j, j))) return false;
  }
  return true;
}

}  // namespace

CalibratedGuide calibrateGuide(const RefitSummary& run, const CalibrationRequest& request) {
  const Calibration calibration(run, request);
  const Vector target = calibration.target();
  Vector theta = calibration.start();
  Simulation at = calibration.simulate(theta);

  // The derivatives of the copies' mean refit (J) and of the guide's values
  // (G) with respect to the guide's coordinates, by forward differences with
  // the same copies.
  const Vector h = calibration.steps(theta);
  Matrix jacobian(theta.size(), theta.size());
  Matrix guideSlopes(4, theta.size());
  for (Eigen::Index j = 0; j < theta.size(); ++j) {
    Vector moved = theta;
    moved(j) += h(j);
    const Simulation m = calibration.simulate(moved);
    jacobian.col(j) = (m.mean - at.mean) / h(j);
    guideSlopes.col(j) = (Calibration::guideValues(m.guide) - Calibration::guideValues(at.guide)) / h(j);
  }
  const Eigen::FullPivLU<Matrix> solver(jacobian);

  CalibratedGuide result;
  result.copies = request.copies;
  while (!(result.settled = isSettled(at, target)) && result.steps < MAX_STEPS) {
    theta -= solver.solve(at.mean - target);
    at = calibration.simulate(theta);
    ++result.steps;
  }

  // The scatter of one refit, plus that of the copies' mean, carried back.
  const Matrix inverse = solver.inverse();
  const Matrix thetaCovariance = inverse * (at.covariance * (1.0 + 1.0 / at.refits)) * inverse.transpose();
  const Matrix guideCovariance = guideSlopes * thetaCovariance * guideSlopes.transpose();
  const auto sigma = [&guideCovariance](int k) { return std::sqrt(std::max(guideCovariance(k, k), 0.0)); };
  result.dn = {at.guide.dn, sigma(0)};
  result.width = {at.guide.width, sigma(1)};
  result.centre = {at.guide.centre, sigma(2)};
  result.neffMinusNsub = {at.guide.neff - request.refit.nSub, request.refit.neff ? 0.0 : sigma(3)};
  result.refits = at.refits;
  result.firstFailure = at.firstFailure;
  return result;
}

}  // namespace wgindex::refit
