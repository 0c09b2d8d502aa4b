#include "tools/refit/substrate_decay.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/common/free_end_rule.hpp"
#include "tools/golden_section.hpp"

namespace wgindex::refit {
namespace {

using tools::FREE_END_SAMPLES;

// A 32-bit sample holds its value to half a unit in its last place: no
// amplitude is known better than that, noise or none.
constexpr double STORED_PRECISION = 0.5 * std::numeric_limits<float>::epsilon();

double relativeNoise(const DecayField& f, std::size_t i) {
  const double a = f.field[i];
  if (!(a > 0.0)) return std::numeric_limits<double>::infinity();
  return std::max(f.intensities ? f.noise[i] / (2.0 * a * a) : f.noise[i] / a, STORED_PRECISION);
}

bool clear(const DecayField& f, std::size_t i) { return relativeNoise(f, i) <= MAX_RELATIVE_NOISE; }

// The rate is sought within a factor of ten of the logarithm's slope (which a
// constant of a noise level moves by a few per cent), to far better than the
// noise tells it; a minimum within a hundredth of the bracket's end is taken
// as none.
constexpr double RATE_BRACKET = 10.0;
constexpr int RATE_SECTIONS = 80;
constexpr double BRACKET_END = 0.01;
// The width of the constant's penalty, in noise levels.
constexpr double OFFSET_WIDTH = 1.0;

// The sample of the substrate nearest the guide, within the samples clear of
// the free ends; none when the substrate begins beyond them.
std::optional<std::size_t> innerSample(const DecayField& f, Side side, double edge) {
  const std::size_t n = f.x.size();
  const auto margin = static_cast<std::size_t>(FREE_END_SAMPLES);
  if (n <= 2 * margin) return std::nullopt;
  const std::size_t low = margin, high = n - 1 - margin;
  if (side == Side::Right) {
    for (std::size_t i = low; i <= high; ++i) {
      if (f.x[i] >= edge) return i;
    }
  } else {
    for (std::size_t i = high + 1; i-- > low;) {
      if (f.x[i] <= edge) return i;
    }
  }
  return std::nullopt;
}

}  // namespace

StretchChoice substrateStretch(const DecayField& f, Side side, double edge) {
  const std::optional<std::size_t> inner = innerSample(f, side, edge);
  if (!inner) {
    return {std::nullopt, "the substrate begins beyond the samples " + std::to_string(FREE_END_SAMPLES) +
                              " or more inside the frame's end, clear of the spline's free end"};
  }
  if (!clear(f, *inner)) return {std::nullopt, "the field is within the noise where the substrate begins"};
  const std::size_t n = f.x.size();
  const auto margin = static_cast<std::size_t>(FREE_END_SAMPLES);
  std::size_t outer = *inner;
  if (side == Side::Right) {
    while (outer + 1 <= n - 1 - margin && clear(f, outer + 1)) ++outer;
  } else {
    while (outer >= margin + 1 && clear(f, outer - 1)) --outer;
  }
  const DecayStretch stretch{side, std::min(*inner, outer), std::max(*inner, outer)};
  const std::size_t count = stretch.last - stretch.first + 1;
  if (count < static_cast<std::size_t>(FEWEST_DECAY_SAMPLES)) {
    return {std::nullopt, "only " + std::to_string(count) + " samples of the substrate are clear of the noise (" +
                              std::to_string(FEWEST_DECAY_SAMPLES) + " needed)"};
  }
  return {stretch, ""};
}

namespace {

// Distances from the stretch's end nearest the guide, growing away from it.
std::vector<double> distances(const DecayField& f, const DecayStretch& s) {
  const double origin = s.side == Side::Right ? f.x[s.first] : f.x[s.last];
  std::vector<double> t;
  for (std::size_t i = s.first; i <= s.last; ++i) t.push_back(std::abs(f.x[i] - origin));
  return t;
}

// The rate of ln A by weighted least squares, each sample by its ln A's
// inverse variance: where the search for the rate starts.
double logarithmicRate(const DecayField& f, const DecayStretch& s, const std::vector<double>& t) {
  double sw = 0.0, st = 0.0, sy = 0.0, stt = 0.0, sty = 0.0;
  for (std::size_t i = s.first; i <= s.last; ++i) {
    const double w = 1.0 / std::pow(relativeNoise(f, i), 2);
    const double y = std::log(f.field[i]);
    const double ti = t[i - s.first];
    sw += w;
    st += w * ti;
    sy += w * y;
    stt += w * ti * ti;
    sty += w * ti * y;
  }
  return -(sty - st * sy / sw) / (stt - st * st / sw);
}

// What the fit compares: the smoothed field as the samples hold it (an
// intensity's square, an amplitude itself), with its weight.
struct Measured {
  std::vector<double> y;
  std::vector<double> w;
  double power = 2.0;       // y falls as exp(-power * rate * t)
  double noiseLevel = 0.0;  // the median sigma of the stretch
  double offsetWeight = 0;  // 1 / (the constant's own width)^2
};

Measured measured(const DecayField& f, const DecayStretch& s) {
  Measured m;
  m.power = f.intensities ? 2.0 : 1.0;
  std::vector<double> noise;
  for (std::size_t i = s.first; i <= s.last; ++i) {
    const double y = f.intensities ? f.field[i] * f.field[i] : f.field[i];
    const double sigma = std::max(f.noise[i], STORED_PRECISION * y);
    m.y.push_back(y);
    m.w.push_back(1.0 / (sigma * sigma));
    noise.push_back(sigma);
  }
  // The constant is held to about a noise level (the median one of the
  // stretch) by a Gaussian penalty of that width.
  std::nth_element(noise.begin(), noise.begin() + static_cast<std::ptrdiff_t>(noise.size() / 2), noise.end());
  m.noiseLevel = noise[noise.size() / 2];
  m.offsetWeight = 1.0 / std::pow(OFFSET_WIDTH * m.noiseLevel, 2);
  return m;
}

struct Fit {
  double scale = 0.0;  // C
  double rss = 0.0;
};

// C exp(-power rate t) + b by weighted least squares for a given rate, b
// held by its penalty: both enter linearly.
Fit fitAtRate(const Measured& m, const std::vector<double>& t, double rate) {
  double see = 0.0, se1 = 0.0, s11 = m.offsetWeight, sey = 0.0, s1y = 0.0;
  for (std::size_t k = 0; k < t.size(); ++k) {
    const double e = std::exp(-m.power * rate * t[k]);
    see += m.w[k] * e * e;
    se1 += m.w[k] * e;
    s11 += m.w[k];
    sey += m.w[k] * e * m.y[k];
    s1y += m.w[k] * m.y[k];
  }
  const double det = see * s11 - se1 * se1;
  Fit fit;
  fit.scale = (sey * s11 - se1 * s1y) / det;
  const double offset = (see * s1y - se1 * sey) / det;
  fit.rss = m.offsetWeight * offset * offset;
  for (std::size_t k = 0; k < t.size(); ++k) {
    const double r = m.y[k] - fit.scale * std::exp(-m.power * rate * t[k]) - offset;
    fit.rss += m.w[k] * r * r;
  }
  return fit;
}

}  // namespace

std::optional<double> decayRate(const DecayField& f, const DecayStretch& s) {
  for (std::size_t i = s.first; i <= s.last; ++i) {
    if (!std::isfinite(relativeNoise(f, i))) return std::nullopt;
  }
  const std::vector<double> t = distances(f, s);
  const double start = logarithmicRate(f, s, t);
  if (!(start > 0.0) || !std::isfinite(start)) return std::nullopt;
  const Measured m = measured(f, s);
  const tools::Bracket found = tools::goldenSection(
      [&](double logRate) { return fitAtRate(m, t, std::exp(logRate)).rss; }, std::log(start / RATE_BRACKET),
      std::log(start * RATE_BRACKET), RATE_SECTIONS);
  // A minimum at the bracket's end is none: the decay and a constant cannot
  // be told apart over these samples.
  const double span = 2.0 * std::log(RATE_BRACKET);
  if (found.low - std::log(start / RATE_BRACKET) < BRACKET_END * span ||
      std::log(start * RATE_BRACKET) - found.high < BRACKET_END * span) {
    return std::nullopt;
  }
  const double rate = std::exp(found.middle());
  if (!(fitAtRate(m, t, rate).scale > 0.0)) return std::nullopt;
  return rate;
}

std::optional<OffsetRates> offsetRates(const DecayField& f, const DecayStretch& s) {
  const double level = measured(f, s).noiseLevel;
  const auto shifted = [&](double by) {
    DecayField g = f;
    for (std::size_t i = s.first; i <= s.last; ++i) {
      const double y = (f.intensities ? f.field[i] * f.field[i] : f.field[i]) + by;
      g.field[i] = y > 0.0 ? (f.intensities ? std::sqrt(y) : y) : 0.0;
    }
    return decayRate(g, s);
  };
  const std::optional<double> raised = shifted(level), lowered = shifted(-level);
  if (!raised || !lowered) return std::nullopt;
  return OffsetRates{*raised, *lowered};
}

}  // namespace wgindex::refit
