#include "tools/guide/mode_sampling.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>

#include "tools/guide/mode_solver.hpp"

namespace wgindex::guide {
namespace {

// The fine grid has at least this many nodes per sample spacing.
constexpr int MIN_NODES_PER_SAMPLE = 20;
// ... and a step of at most RESOLUTION / κ, κ = k0 √(nPeak² − nLow²) with nLow
// the lower far index: no guided field bends faster, inside the guide or where
// it decays outside (fastest into air). The three-point scheme errs in neff² by
// about (κ·step)² κ² / (12 k0²) weighted by the field's share there; at this
// resolution that keeps neff within about 1e-9 (the solver's convergence test
// checks it).
constexpr double RESOLUTION = 0.004;
// Outside the guide the field decays as exp(−γ|x|); the grid ends where it has
// fallen by e^-36 (below 3e-16), so the zero field held beyond the ends
// disturbs nothing that a double can show.
constexpr double DECAY_EXPONENTS = 36.0;
// A mode so close to cut-off that it needs more nodes than this is refused.
constexpr double MAX_NODES = 4.0e6;
// Enlarging the stretch changes neff and so the decay rates only slightly; a
// few rounds settle it.
constexpr int MAX_ROUNDS = 8;

struct Stretch {
  double lo;
  double hi;
};

double decayRate(double k0, double neff, double farIndex) {
  return k0 * std::sqrt(std::max(neff * neff - farIndex * farIndex, 0.0));
}

// From below the guide to above it, and always over every sample position.
Stretch stretchFor(const IndexProfile& p, const SamplingRequest& r, double k0, double neff) {
  const double left = decayRate(k0, neff, p.leftIndex);
  const double right = decayRate(k0, neff, p.rightIndex);
  if (left <= 0.0 || right <= 0.0) throw NoSuchMode("the mode is at cut-off: its field does not decay");
  return {std::min(p.guideLo - DECAY_EXPONENTS / left, 0.0),
          std::max(p.guideHi + DECAY_EXPONENTS / right, (r.npts + 1) * r.dx)};
}

int nodesPerSample(const IndexProfile& p, const SamplingRequest& r, double k0) {
  if (r.nodesPerSample > 0) return r.nodesPerSample;
  const double low = std::min(p.leftIndex, p.rightIndex);
  const double kappa = k0 * std::sqrt(p.peakIndex * p.peakIndex - low * low);
  // More than MAX_NODES per sample is refused with the stretch anyway; held
  // below it, the count converts to an int.
  const double wanted = std::min(std::ceil(r.dx * kappa / RESOLUTION), MAX_NODES);
  return std::max(MIN_NODES_PER_SAMPLE, static_cast<int>(wanted));
}

std::string tooFewModes(int guided, int order) {
  if (guided == 0) return "the guide has no guided mode";
  std::ostringstream s;
  s << "the guide has " << guided << " guided mode" << (guided == 1 ? "" : "s") << " (orders 0 to " << guided - 1
    << "); mode order " << order << " does not exist";
  return s.str();
}

std::vector<double> indexSquaredOnNodes(const IndexProfile& p, long first, long last, double step) {
  std::vector<double> n2;
  for (long j = first; j <= last; ++j) n2.push_back(p.indexSquaredAtNode(static_cast<double>(j) * step, step));
  return n2;
}

// A camera's profile is normalised to its brightest pixel, not to the peak of
// the mode between pixels.
void scaleToPeakSample(SampledMode& m) {
  const double peak = *std::max_element(m.samples.begin(), m.samples.end(),
                                         [](double a, double b) { return std::abs(a) < std::abs(b); });
  if (peak == 0.0) throw NoSuchMode("the mode has no field at the sample positions");
  for (double& v : m.samples) v /= peak;
  for (double& v : m.field) v /= peak;
}

}  // namespace

double SampledMode::fieldAt(double x) const {
  const double t = x / step - static_cast<double>(firstNode);
  const long last = static_cast<long>(field.size()) - 1;
  const long j = std::clamp(static_cast<long>(std::floor(t)) - 1, 0L, last - 3);
  const double u = t - static_cast<double>(j);  // node j + 1 is at u = 1
  const auto f = [&](long k) { return field[static_cast<std::size_t>(j + k)]; };
  // Lagrange weights for the nodes at u = 0, 1, 2, 3.
  return f(0) * (-(u - 1) * (u - 2) * (u - 3) / 6) + f(1) * (u * (u - 2) * (u - 3) / 2) +
         f(2) * (-u * (u - 1) * (u - 3) / 2) + f(3) * (u * (u - 1) * (u - 2) / 6);
}

SampledMode sampleGuidedMode(const IndexProfile& profile, const SamplingRequest& request) {
  const double k0 = 2.0 * std::numbers::pi / request.lambda;
  const int perSample = nodesPerSample(profile, request, k0);
  SampledMode result;
  result.step = request.dx / perSample;
  // A first guess halfway up the guide; each round's neff sets the next stretch.
  double neff = 0.5 * (profile.claddingIndex() + profile.peakIndex);
  Stretch used{0.0, 0.0};
  GuidedMode mode;
  std::optional<ModeSolver> solver;
  for (int round = 0; round < MAX_ROUNDS; ++round) {
    const Stretch wanted = stretchFor(profile, request, k0, neff);
    if (round > 0 && wanted.lo >= used.lo && wanted.hi <= used.hi) break;
    used = {std::min(wanted.lo, used.lo), std::max(wanted.hi, used.hi)};
    if ((used.hi - used.lo) / result.step > MAX_NODES) {
      throw NoSuchMode("the mode is too close to cut-off: its field reaches over " +
                       std::to_string(used.hi - used.lo) + " um");
    }
    result.firstNode = static_cast<long>(std::floor(used.lo / result.step));
    const long lastNode = static_cast<long>(std::ceil(used.hi / result.step));
    solver.emplace(indexSquaredOnNodes(profile, result.firstNode, lastNode, result.step), result.step, k0,
                   profile.claddingIndex());
    result.guidedCount = solver->guidedCount();
    if (result.guidedCount <= request.order) throw NoSuchMode(tooFewModes(result.guidedCount, request.order));
    mode = solver->mode(request.order);
    neff = mode.neff;
  }
  if (request.listGuidedModes) result.guidedIndices = solver->guidedIndices();
  result.neff = mode.neff;
  result.field = std::move(mode.field);
  // Sample i lies on node i·perSample.
  for (int i = 1; i <= request.npts; ++i) {
    result.samples.push_back(result.field[static_cast<std::size_t>(i * perSample - result.firstNode)]);
  }
  scaleToPeakSample(result);
  return result;
}

}  // namespace wgindex::guide
