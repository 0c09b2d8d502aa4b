#include "tools/refit/substrate_decay.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/advise/free_ends.hpp"

namespace wgindex::refit {
namespace {

using advise::FREE_END_SAMPLES;

// A 32-bit sample holds its value to half a unit in its last place: no
// amplitude is known better than that, noise or none.
constexpr double STORED_PRECISION = 0.5 * std::numeric_limits<float>::epsilon();

double relativeNoise(const DecayField& f, std::size_t i) {
  const double a = f.field[i];
  if (!(a > 0.0)) return std::numeric_limits<double>::infinity();
  return std::max(f.intensities ? f.noise[i] / (2.0 * a * a) : f.noise[i] / a, STORED_PRECISION);
}

bool clear(const DecayField& f, std::size_t i) { return relativeNoise(f, i) <= MAX_RELATIVE_NOISE; }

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

std::optional<double> decayRate(const DecayField& f, const DecayStretch& s) {
  // Distances from the stretch's end nearest the guide, growing away from it.
  const double origin = s.side == Side::Right ? f.x[s.first] : f.x[s.last];
  double sw = 0.0, st = 0.0, sy = 0.0;
  for (std::size_t i = s.first; i <= s.last; ++i) {
    const double r = relativeNoise(f, i);
    if (!std::isfinite(r)) return std::nullopt;
    const double w = 1.0 / (r * r);
    sw += w;
    st += w * std::abs(f.x[i] - origin);
    sy += w * std::log(f.field[i]);
  }
  const double tMean = st / sw, yMean = sy / sw;
  double stt = 0.0, sty = 0.0;
  for (std::size_t i = s.first; i <= s.last; ++i) {
    const double r = relativeNoise(f, i);
    const double w = 1.0 / (r * r);
    const double t = std::abs(f.x[i] - origin) - tMean;
    stt += w * t * t;
    sty += w * t * (std::log(f.field[i]) - yMean);
  }
  const double rate = -sty / stt;
  if (!(rate > 0.0) || !std::isfinite(rate)) return std::nullopt;
  return rate;
}

}  // namespace wgindex::refit
