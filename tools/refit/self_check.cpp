/*
 * Solves the guided modes of the calibrated guide and of the reconstructed n(x), scales them to
 * the measured samples by weighted least squares, and turns the misfits into warnings, notes, a
 * one-line summary, JSON and a text report. Line holds the samples and their noise; weightedFit,
 * ClosestGuide and searchSide all draw their variances from it. selfCheck drives the sequence: one
 * checkProfile per profile, then the shape of the line, then the comparison with the copies, and
 * judge last, since it reads what the others stored. Where the measurement carries no noise model,
 * a mode has to be solved before any variance is asked for, because the uniform level comes from
 * that mode. The JSON and report writers only read the finished SelfCheck.
 */
#include "tools/refit/self_check.hpp"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

#include "runfiles/json_record.hpp"
#include "runfiles/refit_record.hpp"
#include "tools/guide/mode_sampling.hpp"
#include "tools/refit/index_profile_table.hpp"
#include "tools/refit/noise_level.hpp"
#include "tools/refit/refit_report.hpp"

namespace wgindex::refit {

namespace json = runfiles::json;
using runfiles::refitNumber;
namespace {

// Refits of σ² = a + b·(a m) with the scale they give: the weights settle
// in a few rounds, since they change only through the model's scale.
constexpr int WEIGHT_ROUNDS = 4;
// A dip counts as a node where its running mean lies within this many of
// its noise levels of zero.
constexpr double NODE_LEVELS = 3.0;
// A second mode's share has to pass SHARE_WARNING and also this many of its own sigmas before
// judge warns. A share of 4 % +- 2 % stays a note whatever the other limit, since 4 < 3 · 2.
constexpr double SIGNIFICANT = 3.0;
// Fine nodes per sample as the calibration solves its candidates: the
// field's shape at the samples is right to far better than the noise. The
// closest guide: difference steps of a twentieth of a sigma; a few damped
// Gauss-Newton steps, each of four mode solutions, settle three parameters.
constexpr int NODES_PER_SAMPLE = 40;
constexpr double DIFFERENCE_STEP = 0.05;
// One step costs three mode solutions for the derivatives and one to six for the trials, so ten
// steps take at most 90, plus one for the start.
constexpr int MAX_STEPS = 10;
constexpr double SETTLED_COST = 1e-4;


// The samples in double precision together with the one source of their noise. It keeps a
// reference to the request, which must outlive it. The noise comes from the measurement's model
// when there is one, otherwise from a single level that settleUniformNoise stores.
class Line {
 public:
  // clamped_ is handed to tailNoiseLevel. It is set only for intensities without a single negative
  // sample; one negative value, or field data, leaves it false.
  Line(const SelfCheckRequest& r) : request_(r), samples_(r.measurement.samples.begin(), r.measurement.samples.end()) {
    clamped_ = r.measurement.intensities() &&
               std::none_of(samples_.begin(), samples_.end(), [](double v) { return v < 0.0; });
  }

  const std::vector<double>& samples() const { return samples_; }
  // Sample 0 lies at dx and not at 0: with dx = 0.5, index 3 is at x = 2.
  double x(std::size_t i) const { return static_cast<double>(i + 1) * request_.measurement.description.dx; }

  // What the run measured of a mode's field: its intensity, or the field.
  std::vector<double> measured(const std::vector<double>& field) const {
    // Squaring or taking the magnitude drops the sign, so a mode with a node gives positive lobes
    // on both sides of it, as in the data it is compared with.
    std::vector<double> m;
    for (double e : field) m.push_back(request_.measurement.intensities() ? e * e : std::abs(e));
    return m;
  }

  // The level of the noise without a model, once, from the first mode seen.
  void settleUniformNoise(const std::vector<double>& model) {
    // Does nothing once a level is stored or when the measurement has its own noise model. Every
    // later check is thus weighed by the same level, which keeps the chi2 of different profiles
    // comparable.
    if (noise() || uniform_) return;
    uniform_ = tailNoiseLevel(samples_, model, clamped_);
  }

  // Returns 0 as long as neither a model nor a level exists. weightedFit and the residuals leave
  // out samples whose variance is not above 0, so an early call would lose samples without an
  // error.
  double variance(double expected) const {
    if (noise()) return noise()->varianceAt(expected);
    return uniform_ ? *uniform_ * *uniform_ : 0.0;
  }

  // Call it after the modes have been checked: before a uniform level is settled the text would
  // state sigma = 0.
  std::string noiseSource() const {
    if (noise()) return noise()->source + format("'s noise model, sigma^2 = %.6g + %.6g y", noise()->a, noise()->b);
    return format("the run's own level where the mode has died out, sigma = %.6g on every sample (no prepare.json "
                  "with a noise model)", uniform_.value_or(0.0));
  }

 private:
  const std::optional<NoiseModel>& noise() const { return request_.measurement.noise; }

  const SelfCheckRequest& request_;
  std::vector<double> samples_;
  bool clamped_ = false;
  std::optional<double> uniform_;
};

// chi2 and samples belong to the final coefficients. samples counts only the chosen samples with a
// positive variance, so it can be smaller than the number chosen, and 0 tells judge that there was
// no noise to judge by.
struct Fit {
  Eigen::VectorXd coefficients;
  Eigen::MatrixXd covariance;
  double chi2 = 0.0;
  int samples = 0;
};

// y = Σ c_k m_k over the chosen samples, weighted by the noise at the fitted
// model's value.
Fit weightedFit(const Line& line, const std::vector<std::vector<double>>& models, const std::vector<bool>& chosen) {
  const auto k = static_cast<Eigen::Index>(models.size());
  Fit fit;
  fit.coefficients = Eigen::VectorXd::Zero(k);
  // Captures fit by reference, so it follows the coefficients. Within a round these are still the
  // previous round's, because they are replaced only after the sums are complete.
  const auto expected = [&](std::size_t i) {
    double v = 0.0;
    for (Eigen::Index c = 0; c < k; ++c) v += fit.coefficients(c) * models[static_cast<std::size_t>(c)][i];
    return v;
  };
  // The first round has no model value to weigh by, as the coefficients are still 0, and uses a
  // variance of 1 everywhere. The three rounds after it take each sample's variance at the value
  // last fitted.
  for (int round = 0; round < WEIGHT_ROUNDS; ++round) {
    Eigen::MatrixXd normal = Eigen::MatrixXd::Zero(k, k);
    Eigen::VectorXd right = Eigen::VectorXd::Zero(k);
    const bool first = round == 0;
    for (std::size_t i = 0; i < line.samples().size(); ++i) {
      if (!chosen[i]) continue;
      const double var = first ? 1.0 : line.variance(expected(i));
      // Written as a negation so that a NaN variance is skipped as well as 0 or a negative one.
      if (!(var > 0.0)) continue;
      for (Eigen::Index a = 0; a < k; ++a) {
        right(a) += models[static_cast<std::size_t>(a)][i] * line.samples()[i] / var;
        for (Eigen::Index b = 0; b < k; ++b) {
          normal(a, b) += models[static_cast<std::size_t>(a)][i] * models[static_cast<std::size_t>(b)][i] / var;
        }
      }
    }
    fit.coefficients = normal.ldlt().solve(right);
    // The inverse is the coefficients' covariance because the weights are 1/variance. That does
    // not hold for the unit weights of the first round, whose result is overwritten by the later
    // ones.
    fit.covariance = normal.inverse();
  }
  fit.chi2 = 0.0;
  fit.samples = 0;
  for (std::size_t i = 0; i < line.samples().size(); ++i) {
    if (!chosen[i]) continue;
    const double var = line.variance(expected(i));
    if (!(var > 0.0)) continue;
    const double miss = line.samples()[i] - expected(i);
    fit.chi2 += miss * miss / var;
    ++fit.samples;
  }
  return fit;
}

// Where the mode is read: its amplitude at least TRUSTED_FIELD_SHARE of the
// largest sample's.
std::vector<bool> brightSamples(const std::vector<double>& field) {
  // Compares with the share directly, which means a share of the peak only while the field is
  // scaled to a largest magnitude of 1. The magnitude keeps the negative lobe of a second mode
  // among the chosen samples.
  std::vector<bool> chosen;
  for (double e : field) chosen.push_back(std::abs(e) >= TRUSTED_FIELD_SHARE);
  return chosen;
}

// A mode at the run's samples, with the count of guided modes; their every
// neff is not listed, since each costs a search of its own and the check
// needs only the count and the modes it solves.
guide::SampledMode solve(const guide::IndexProfile& profile, const SelfCheckRequest& r, int order) {
  // order counts from 0, the fundamental. A profile without the requested mode can end in
  // guide::NoSuchMode: closestMove catches it for its trials, and checkProfile turns it into a
  // failure text.
  guide::SamplingRequest sampling;
  sampling.lambda = r.lambda;
  sampling.dx = r.measurement.description.dx;
  sampling.npts = r.measurement.description.npts;
  sampling.order = order;
  sampling.nodesPerSample = NODES_PER_SAMPLE;
  sampling.listGuidedModes = false;
  return guide::sampleGuidedMode(profile, sampling);
}

// A plain sum without dx, since the spacing cancels in the ratio of powers that secondShare forms.
double total(const std::vector<double>& v) {
  double sum = 0.0;
  for (double x : v) sum += x;
  return sum;
}

// The second mode's share of the power from a fit of both intensities.
Estimate secondShare(const Line& line, const std::vector<double>& first, const std::vector<double>& second,
                     const std::vector<bool>& chosen) {
  // The power of each mode is its coefficient times the sum of its intensity; with powers of 9 and
  // 1 the share is 0.1. The coefficients are free to go negative, so noise alone can give a share
  // slightly below 0. The gradient holds the derivatives of p1 / (p0 + p1) by the two coefficients
  // and carries their covariance, correlation included, into the sigma. The max keeps rounding
  // from putting a negative number under the root.
  const Fit fit = weightedFit(line, {first, second}, chosen);
  const double p0 = fit.coefficients(0) * total(first);
  const double p1 = fit.coefficients(1) * total(second);
  const double all = p0 + p1;
  Eigen::Vector2d gradient(-p1 * total(first) / (all * all), p0 * total(second) / (all * all));
  return {p1 / all, std::sqrt(std::max(gradient.dot(fit.covariance * gradient), 0.0))};
}

// The line's misfit of a guide's mode, each sample over its noise, followed
// by the guide's distance from the calibrated one in its sigmas.
class ClosestGuide {
 public:
  // The chosen samples are fixed here, from the calibrated guide's mode, and not chosen again for
  // each trial guide; otherwise a trial could lower its cost by changing which samples count. The
  // centre's fallback spread is taken from the width, because a centre may be at 0 and would then
  // give no scale at all.
  ClosestGuide(const SelfCheckRequest& r, const Line& line, std::vector<bool> chosen)
      : request_(r), line_(line), chosen_(std::move(chosen)) {
    scale_ << spread(r.guideSigma.dn, r.guide.dn), spread(r.guideSigma.width, r.guide.width),
        spread(r.guideSigma.centre, r.guide.width);
  }

  // z counts in sigmas from the calibrated guide: with a width sigma of 0.1, z(1) = 2 widens the
  // guide by 0.2. This puts the three parameters on one scale, so one difference step serves them
  // all.
  guide::GaussianGuide at(const Eigen::Vector3d& z) const {
    guide::GaussianGuide g = request_.guide;
    g.dn += z(0) * scale_(0);
    g.width += z(1) * scale_(1);
    g.centre += z(2) * scale_(2);
    return g;
  }

  // The amplitude is fitted anew for every guide, so only the shape of the mode is compared and
  // the search is left with three parameters.
  Eigen::VectorXd residuals(const Eigen::Vector3d& z) const {
    const std::vector<double> model = line_.measured(solve(guide::gaussianProfile(at(z)), request_, 0).samples);
    const Fit fit = weightedFit(line_, {model}, chosen_);
    std::vector<double> r;
    for (std::size_t i = 0; i < model.size(); ++i) {
      if (!chosen_[i]) continue;
      const double expected = fit.coefficients(0) * model[i];
      const double var = line_.variance(expected);
      if (var > 0.0) r.push_back((line_.samples()[i] - expected) / std::sqrt(var));
    }
    Eigen::VectorXd all(static_cast<Eigen::Index>(r.size()) + 3);
    for (std::size_t i = 0; i < r.size(); ++i) all(static_cast<Eigen::Index>(i)) = r[i];
    // The last three residuals are the moves themselves, so a parameter 2 sigmas away adds 4 to
    // the cost and the guide is held near its calibration. Whoever wants the misfit of the line
    // alone has to cut these three off, as findClosest does.
    all.tail(3) = z;
    return all;
  }

 private:
  // A sigma of 0 (a guide known exactly) still lets the guide move a little.
  static double spread(double sigma, double size) { return sigma > 0.0 ? sigma : 1e-6 * size; }

  // Both references must outlive this object, and the line's noise has to be settled before
  // residuals is called.
  const SelfCheckRequest& request_;
  const Line& line_;
  std::vector<bool> chosen_;
  Eigen::Vector3d scale_;
};

// Damped Gauss-Newton from the calibrated guide (z = 0).
Eigen::Vector3d closestMove(const ClosestGuide& closest) {
  // Only the trials are guarded against a missing mode. A failure at the start or in a difference
  // step leaves this function and ends as the check's failure text.
  Eigen::Vector3d z = Eigen::Vector3d::Zero();
  Eigen::VectorXd r = closest.residuals(z);
  double damping = 1e-3;
  for (int step = 0; step < MAX_STEPS; ++step) {
    // Forward differences, one mode solution per column. The three rows that hold z come out as
    // the identity, so the normal matrix stays positive definite even where the line hardly
    // depends on a parameter.
    Eigen::MatrixXd jacobian(r.size(), 3);
    for (int k = 0; k < 3; ++k) {
      Eigen::Vector3d moved = z;
      moved(k) += DIFFERENCE_STEP;
      jacobian.col(k) = (closest.residuals(moved) - r) / DIFFERENCE_STEP;
    }
    const Eigen::Matrix3d normal = jacobian.transpose() * jacobian;
    const Eigen::Vector3d gradient = jacobian.transpose() * r;
    bool improved = false;
    // The factor of ten is applied after a successful try too, so a success lowers the damping
    // tenfold in total: 1e-3 becomes 1e-5 in the body and 1e-4 on leaving it. A failed try raises
    // it, which shortens the next one and turns it towards the downhill direction.
    for (int tries = 0; tries < 6 && !improved; ++tries, damping *= 10.0) {
      Eigen::Matrix3d damped = normal;
      damped.diagonal() *= 1.0 + damping;
      const Eigen::Vector3d trial = z - damped.ldlt().solve(gradient);
      try {
        const Eigen::VectorXd rt = closest.residuals(trial);
        if (rt.squaredNorm() < r.squaredNorm()) {
          // Taken before r is replaced. The test below then compares the gain with the new,
          // smaller cost.
          const double gain = r.squaredNorm() - rt.squaredNorm();
          z = trial;
          r = rt;
          improved = true;
          damping = std::max(damping / 100.0, 1e-6);
          if (gain < SETTLED_COST * r.squaredNorm()) return z;
        }
      } catch (const guide::NoSuchMode&) {
        // a trial guide without a mode is no closer
      }
    }
    // Six tries without a lower cost end the search; z is still the best point found.
    if (!improved) break;
  }
  return z;
}

// Evaluates the residuals once more, since closestMove returns only z. Chi2 and sample count leave
// out the three rows of moves, and the distance kept is the largest single move, not the length of
// z: moves of 1, -2 and 0.5 give 2.
void findClosest(ModeCheck& check, const SelfCheckRequest& r, const Line& line, const std::vector<bool>& chosen) {
  const ClosestGuide closest(r, line, chosen);
  const Eigen::Vector3d z = closestMove(closest);
  const Eigen::VectorXd residuals = closest.residuals(z);
  check.closest = closest.at(z);
  check.closestChi2 = residuals.head(residuals.size() - 3).squaredNorm();
  check.closestSamples = static_cast<int>(residuals.size()) - 3;
  check.closestMove = z.cwiseAbs().maxCoeff();
  check.closestNeff = solve(guide::gaussianProfile(*check.closest), r, 0).neff;
}

// The noise is settled before the first fit, which needs it. An exception does not leave the
// function: its text goes into failure, and values already stored stay in the check, so readers
// test failure first. moveGuide asks for the closest guide and the second mode's share, which only
// the calibrated guide gets.
ModeCheck checkProfile(const std::string& name, const guide::IndexProfile& profile, const SelfCheckRequest& r,
                       Line& line, bool moveGuide) {
  ModeCheck check;
  check.profile = name;
  try {
    const guide::SampledMode fundamental = solve(profile, r, 0);
    check.guided = fundamental.guidedCount;
    check.neff = fundamental.neff;
    const std::vector<double> model = line.measured(fundamental.samples);
    line.settleUniformNoise(model);
    const std::vector<bool> chosen = brightSamples(fundamental.samples);
    const Fit fit = weightedFit(line, {model}, chosen);
    check.chi2 = fit.chi2;
    check.samples = fit.samples;
    if (moveGuide) findClosest(check, r, line, chosen);
    if (check.guided >= 2) check.secondNeff = solve(profile, r, 1).neff;
    // The share with the closest guide's modes: the calibrated guide's own
    // miss of the line would pass for a second mode.
    if (moveGuide && check.secondNeff && r.measurement.intensities()) {
      // The closest guide's two modes, or the calibrated guide's where the
      // closest guides one alone.
      const guide::IndexProfile closest = guide::gaussianProfile(*check.closest);
      guide::SampledMode first = solve(closest, r, 0);
      // The two modes must come from the same guide, so when the closest guide has no second mode
      // both are taken from the calibrated one.
      const bool own = first.guidedCount >= 2;
      if (!own) first = fundamental;
      const guide::SampledMode second = solve(own ? closest : profile, r, 1);
      // Samples bright in either mode are used. The second mode's outer lobes can lie where the
      // fundamental is already faint, and its node can lie where the fundamental is bright; both
      // regions help to tell the two apart.
      std::vector<bool> either = brightSamples(second.samples);
      const std::vector<bool> firstBright = brightSamples(first.samples);
      for (std::size_t i = 0; i < either.size(); ++i) either[i] = either[i] || firstBright[i];
      check.secondShare = secondShare(line, line.measured(first.samples), line.measured(second.samples), either);
    }
  } catch (const std::exception& e) {
    check.failure = e.what();
  }
  return check;
}

// A running mean of the line over RUNNING_MEAN samples, with its variance.
struct Smoothed {
  std::vector<double> value;
  std::vector<double> variance;
};

// The window shrinks at the ends instead of being padded: with a half width of 2 the first mean
// covers three samples. Dividing the variance by the count takes the noise of neighbouring samples
// as independent.
Smoothed runningMean(const Line& line) {
  Smoothed s;
  const auto n = static_cast<long>(line.samples().size());
  const long half = RUNNING_MEAN / 2;
  for (long i = 0; i < n; ++i) {
    const long from = std::max(0L, i - half), to = std::min(n - 1, i + half);
    double sum = 0.0;
    for (long j = from; j <= to; ++j) sum += line.samples()[static_cast<std::size_t>(j)];
    const double count = static_cast<double>(to - from + 1);
    s.value.push_back(sum / count);
    s.variance.push_back(line.variance(sum / count) / count);
  }
  return s;
}

// From the main peak outwards in one direction: a rise beyond the lowest
// point passed, by more than PEAK_RISE noise levels, to above the floor.
void searchSide(const Line& line, const Smoothed& s, std::size_t peak, int direction, LineShape& shape) {
  // low follows the deepest point passed, so on the falling flank the rise is 0 and nothing is
  // reported. The rise is weighed against the noise of both means: variances of 0.0001 each make a
  // level of about 0.014. From the first point that qualifies the loop climbs to the local top,
  // and the search ends there, so each side adds at most one peak.
  const double floor = SECOND_PEAK_FLOOR * s.value[peak];
  std::size_t low = peak;
  for (long i = static_cast<long>(peak) + direction; i >= 0 && i < static_cast<long>(s.value.size());
       i += direction) {
    const auto j = static_cast<std::size_t>(i);
    if (s.value[j] < s.value[low]) low = j;
    const double rise = s.value[j] - s.value[low];
    if (s.value[j] < floor || rise <= PEAK_RISE * std::sqrt(s.variance[j] + s.variance[low])) continue;
    std::size_t top = j;
    while (static_cast<long>(top) + direction >= 0 && top + direction < s.value.size() &&
           s.value[top + direction] > s.value[top]) {
      top += direction;
    }
    shape.peaks.push_back(line.x(top));
    if (s.value[low] <= NODE_LEVELS * std::sqrt(s.variance[low])) shape.node = true;
    return;
  }
}

// The main peak goes in first; judge relies on this and lists the peaks from the second on. The
// line's noise must be settled, as with variances of 0 the smallest rise above the floor would
// count as a peak.
LineShape shapeOf(const Line& line) {
  const Smoothed s = runningMean(line);
  const auto peak = static_cast<std::size_t>(std::max_element(s.value.begin(), s.value.end()) - s.value.begin());
  LineShape shape;
  shape.peaks.push_back(line.x(peak));
  searchSide(line, s, peak, -1, shape);
  searchSide(line, s, peak, +1, shape);
  return shape;
}

// D of one curve against the mean and variance of the others, over the rows
// all of them computed.
double distance(const std::vector<std::optional<double>>& curve,
                const std::vector<const std::vector<std::optional<double>>*>& others) {
  // A row needs at least two other curves with a value and a spread above 0; rows without them are
  // left out of the mean. With others at 1, 2 and 3 the mean is 2 and the variance (14 - 12) / 2 =
  // 1, so a curve at 4 adds 4. Returns 0 when no row is left.
  double sum = 0.0;
  int rows = 0;
  for (std::size_t j = 0; j < curve.size(); ++j) {
    if (!curve[j]) continue;
    double mean = 0.0, squares = 0.0;
    int n = 0;
    for (const auto* o : others) {
      if (!(*o)[j]) continue;
      mean += *(*o)[j];
      squares += *(*o)[j] * *(*o)[j];
      ++n;
    }
    if (n < 2) continue;
    mean /= n;
    const double variance = (squares - n * mean * mean) / (n - 1);
    if (!(variance > 0.0)) continue;
    sum += (*curve[j] - mean) * (*curve[j] - mean) / variance;
    ++rows;
  }
  return rows > 0 ? sum / rows : 0.0;
}

// Each copy is measured against the rest without itself, so that it cannot pull the mean towards
// its own value. This takes three copies, as the two that remain are the fewest that give a
// variance. With an even number of copies the median is the upper of the middle two. An early
// return leaves copies unset, which is how judge and the report know that nothing was compared.
CopiesComparison compareWithCopies(const SelfCheckRequest& r) {
  CopiesComparison c;
  const auto& copies = r.copiesDelta;
  if (copies.size() < 3 || r.runDelta.empty()) return c;
  std::vector<const std::vector<std::optional<double>>*> all;
  for (const auto& copy : copies) all.push_back(&copy);
  const std::vector<std::optional<double>> run(r.runDelta.begin(), r.runDelta.end());
  c.run = distance(run, all);
  std::vector<double> each;
  for (std::size_t k = 0; k < copies.size(); ++k) {
    std::vector<const std::vector<std::optional<double>>*> others;
    for (std::size_t i = 0; i < copies.size(); ++i) {
      if (i != k) others.push_back(&copies[i]);
    }
    each.push_back(distance(copies[k], others));
    if (each.back() >= c.run) ++c.beyond;
  }
  c.copies = static_cast<int>(each.size());
  std::sort(each.begin(), each.end());
  c.median = each[each.size() / 2];
  return c;
}

// Reads only stored results, so it has to run after the checks, the line shape and the comparison
// are filled in. A failed check, or one without usable noise, leaves a single note and none of the
// limits is applied to it.
void judge(SelfCheck& c, bool intensities) {
  for (const ModeCheck& m : c.checks) {
    if (!m.failure.empty()) {
      c.notes.push_back("no mode of the " + m.profile + " to compare: " + m.failure);
      continue;
    }
    if (m.samples == 0) {
      c.notes.push_back("the line shows no noise to judge the mode of the " + m.profile + " by");
      continue;
    }
    if (m.closest && m.closestChi2PerSample() > CHI2_WARNING) {
      c.warnings.push_back(format("no guide within the band of the %s explains the measured line to its noise (chi2/N "
                                  "= %.3g over %d samples at the closest): the light is not one mode's, or the guide "
                                  "not a Gaussian",
                                  m.profile.c_str(), m.closestChi2PerSample(), m.closestSamples));
    }
    if (m.closest && m.closestMove > MOVE_WARNING) {
      c.warnings.push_back(format("the guide that explains the measured line best lies %.2g sigmas from the %s: its "
                                  "band is too narrow, or the light is not one mode's",
                                  m.closestMove, m.profile.c_str()));
    }
    if (!m.secondNeff) continue;
    const std::string guided = format("the %s guides %d modes (the second at neff %.8g)", m.profile.c_str(), m.guided,
                                      *m.secondNeff);
    // The reconstructed n(x) has neither a share nor a closest guide, so a second mode of it adds
    // no text here; its neff still reaches the JSON.
    if (!m.secondShare) {
      if (m.closest && !intensities) c.notes.push_back(guided + "; a mixture of them is not told apart in field amplitudes");
    } else if (m.secondShare->value > SHARE_WARNING && m.secondShare->value > SIGNIFICANT * m.secondShare->sigma) {
      c.warnings.push_back(guided + format(", and the line holds %.3g %% +- %.2g %% of its power in the second: the "
                                           "near field is multimode, and n(x), read as one mode's, is not the guide's",
                                           100.0 * m.secondShare->value, 100.0 * m.secondShare->sigma));
    } else {
      c.notes.push_back(guided + format("; the line holds %.2g %% +- %.2g %% of its power in the second", 
                                        100.0 * m.secondShare->value, 100.0 * m.secondShare->sigma));
    }
  }
  if (c.reconstruction.copies > 0 && c.reconstruction.beyond == 0) {
    c.notes.push_back(format("the reconstruction lies farther from the calibrated guide's copies than every one "
                                "of the %d copies does (D = %.3g, the copies' median %.3g): the light is not one "
                                "mode's, or the guide not a Gaussian",
                                c.reconstruction.copies, c.reconstruction.run, c.reconstruction.median));
  }
  if (c.line.peaks.size() > 1) {
    std::string where;
    for (std::size_t i = 1; i < c.line.peaks.size(); ++i) where += format("%s%.4g um", i > 1 ? ", " : "", c.line.peaks[i]);
    c.warnings.push_back("the measured line has a second peak (at the program's x = " + where + ")" +
                         (c.line.node ? ", with a node between" : "") +
                         ": a multimode near field, or light of a second guide");
  }
}

}  // namespace

// Row j of the table and record j must describe the same point. Records at x <= 0 are dropped, so
// the surface point at 0, when given, stays the only one there and comes first.
std::vector<guide::ProfilePoint> reportedProfile(const ProfileRequest& r, const IndexProfileTable& t,
                                                 std::optional<double> surfaceIndex) {
  std::vector<guide::ProfilePoint> points;
  if (surfaceIndex) points.push_back({0.0, *surfaceIndex});
  for (std::size_t j = 0; j < t.rows.size(); ++j) {
    if (t.rows[j].trusted && t.rows[j].n && r.records[j].x > 0.0) points.push_back({r.records[j].x, *t.rows[j].n});
  }
  return points;
}

// Every copy receives one entry per row added to runDelta, so equal indices mean the same row when
// distance compares them. A copy whose length differs from the records gets empty entries, which
// distance skips. runDelta is appended to and not cleared, so the request should come with it
// empty.
void trustedDeltas(const ProfileRequest& p, const IndexProfileTable& t, SelfCheckRequest& r) {
  r.copiesDelta.assign(p.copies.size(), {});
  for (std::size_t j = 0; j < t.rows.size(); ++j) {
    if (!t.rows[j].trusted || !t.rows[j].n) continue;
    r.runDelta.push_back(p.records[j].deltaN1000);
    for (std::size_t k = 0; k < p.copies.size(); ++k) {
      const CopyCurve& copy = p.copies[k];
      r.copiesDelta[k].push_back(copy.delta1000.size() == p.records.size() ? copy.delta1000[j] : std::nullopt);
    }
  }
}

// Without a noise model the calibrated guide's fundamental is solved just for the noise level.
// Here an error from the solver reaches the caller, unlike in selfCheck.
LineShape lineShape(const SelfCheckRequest& r) {
  Line line(r);
  if (!r.measurement.noise) {
    line.settleUniformNoise(line.measured(solve(guide::gaussianProfile(r.guide), r, 0).samples));
  }
  return shapeOf(line);
}

// The calibrated guide is checked first for two reasons: its mode is the preferred one for
// settling the noise, and selfCheckSummary reads the first entry as the calibrated guide's.
// noiseSource and shapeOf follow the checks because they use the settled level.
SelfCheck selfCheck(const SelfCheckRequest& r) {
  SelfCheck c;
  c.neffUsed = r.neffUsed;
  c.neffSigma = r.neffSigma;
  Line line(r);
  const guide::IndexProfile calibrated = guide::gaussianProfile(r.guide);
  c.checks.push_back(checkProfile("calibrated guide", calibrated, r, line, true));
  if (r.profile.size() >= 2) {
    c.checks.push_back(checkProfile("reconstructed n(x)", guide::sampledProfile(r.profile, calibrated), r, line, false));
  } else {
    c.notes.push_back("the reconstructed n(x) has fewer than two trusted points: its modes are not solved");
  }
  c.noiseSource = line.noiseSource();
  c.line = shapeOf(line);
  c.reconstruction = compareWithCopies(r);
  judge(c, r.measurement.intensities());
  return c;
}

// Expects the checks to be filled whenever there is no warning, since it then reads the first one.
std::string selfCheckSummary(const SelfCheck& c) {
  if (!c.warnings.empty()) {
    return format("self-check: %zu warning%s (refit.txt)", c.warnings.size(), c.warnings.size() == 1 ? "" : "s");
  }
  const ModeCheck& guide = c.checks.front();
  if (!guide.closest) return "self-check: no mode of the calibrated guide (refit.txt)";
  return format("self-check: chi2/N %.3g, no warning", guide.closestChi2PerSample());
}

namespace {

std::string textsJson(const std::vector<std::string>& list) {
  json::Array texts;
  for (const std::string& t : list) texts.add(json::text(t));
  return texts.inlineText();
}

// Dereferences closest without a test, so call it only where closest is set, as modeCheckJson
// does.
std::string closestJson(const ModeCheck& m) {
  return json::Object()
      .add("dn", refitNumber(m.closest->dn))
      .add("width", refitNumber(m.closest->width))
      .add("centre", refitNumber(m.closest->centre))
      .add("neff", refitNumber(m.closestNeff))
      .add("largest_move_sigma", refitNumber(m.closestMove))
      .add("chi2", refitNumber(m.closestChi2))
      .add("samples", json::whole(m.closestSamples))
      .add("chi2_per_sample", refitNumber(m.closestChi2PerSample()))
      .inlineText();
}

// A failed check is written with its name and failure text alone, so that numbers left unset or
// half filled do not look like results.
std::string modeCheckJson(const ModeCheck& m, double neffUsed) {
  json::Object o;
  o.add("profile", json::text(m.profile));
  if (!m.failure.empty()) return o.add("failure", json::text(m.failure)).inlineText();
  o.add("guided_modes", json::whole(m.guided))
      .add("neff", refitNumber(m.neff))
      .add("neff_minus_used", refitNumber(m.neff - neffUsed))
      .add("second_neff", refitNumber(m.secondNeff))
      .add("chi2", refitNumber(m.chi2))
      .add("samples", json::whole(m.samples))
      .add("chi2_per_sample", refitNumber(m.chi2PerSample()))
      .add("second_mode_share", m.secondShare ? json::Object()
                                                    .add("value", refitNumber(m.secondShare->value))
                                                    .add("sigma", refitNumber(m.secondShare->sigma))
                                                    .inlineText()
                                              : json::NONE);
  if (m.closest) o.add("closest", closestJson(m));
  return o.inlineText();
}

}  // namespace

// The profiles and peaks keep the order of the check, with the calibrated guide and the main peak
// first.
std::string selfCheckJson(const SelfCheck& c) {
  json::Array profiles;
  for (const ModeCheck& m : c.checks) profiles.add(modeCheckJson(m, c.neffUsed));
  json::Array peaks;
  for (const double x : c.line.peaks) peaks.add(refitNumber(x));
  return json::Object()
      .add("noise", json::text(c.noiseSource))
      .add("neff_used", refitNumber(c.neffUsed))
      .add("neff_used_sigma", refitNumber(c.neffSigma))
      .add("profiles", profiles.text(2))
      .add("line_peaks_x_um", peaks.inlineText())
      .add("line_node", json::truth(c.line.node))
      .add("reconstruction_against_copies", json::Object()
                                                .add("copies", json::whole(c.reconstruction.copies))
                                                .add("distance", refitNumber(c.reconstruction.run))
                                                .add("copies_median", refitNumber(c.reconstruction.median))
                                                .add("copies_beyond", json::whole(c.reconstruction.beyond))
                                                .inlineText())
      .add("warnings", textsJson(c.warnings))
      .add("notes", textsJson(c.notes))
      .add("summary", json::text(selfCheckSummary(c)))
      .text(1);
}

// The names are padded to 19 characters, the length of the longest label, "closest in its band",
// so the neff columns line up. Failed checks print their reason and skip the numbers.
std::string selfCheckReport(const SelfCheck& c) {
  std::string text =
      "\nSelf-check: the modes of the reported profile against the measured line (chi2 per sample over the samples\n"
      "where the mode's amplitude is at least " + format("%g", TRUSTED_FIELD_SHARE) +
      " of its peak; noise from " + c.noiseSource + "):\n";
  for (const ModeCheck& m : c.checks) {
    if (!m.failure.empty()) {
      text += "  " + m.profile + ": no mode (" + m.failure + ")\n";
      continue;
    }
    text += format("  %-19s neff %.9g (%+.3g from the neff used), %d guided mode%s, chi2/N = %.3g over %d samples\n",
                   m.profile.c_str(), m.neff, m.neff - c.neffUsed, m.guided, m.guided == 1 ? "" : "s",
                   m.chi2PerSample(), m.samples);
    if (m.closest) {
      text += format("  %-19s dn %.5g, w %.4g um, c %.4g um (at most %.2g sigmas away): neff %.9g, chi2/N = %.3g\n",
                     "closest in its band", m.closest->dn, m.closest->width, m.closest->centre, m.closestMove,
                     m.closestNeff, m.closestChi2PerSample());
    }
  }
  if (c.reconstruction.copies > 0) {
    text += format("  the reconstruction against the copies: D = %.3g, the copies' median %.3g; %d of %d copies lie "
                   "as far or farther\n",
                   c.reconstruction.run, c.reconstruction.median, c.reconstruction.beyond, c.reconstruction.copies);
  }
  for (const std::string& w : c.warnings) text += "  warning: " + w + "\n";
  for (const std::string& n : c.notes) text += "  note: " + n + "\n";
  if (c.warnings.empty()) text += "  no sign of a second mode, and the profile's mode explains the line\n";
  return text;
}

}  // namespace wgindex::refit
