/*
 * Turns one judged frame into the cells of its table row. A figure first settles whether there is
 * a run to judge, then reads what it needs from prepare.json through member and number, which
 * leave the reason in a Figure when a key is absent. Figures about the line itself go through
 * aligned, which pairs each sample with the true light and noise of the pixels it was averaged
 * from and fits one scale over the mode. The averaged noise, background and line error figures
 * work on that pairing. frameColumns ties headings to functions, and callers find a figure by its
 * heading or by name.
 */
#include "tools/prepare/eval/frame_figures.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <stdexcept>
#include <string_view>

#include "runfiles/json_record.hpp"
#include "runfiles/sample_position.hpp"
#include "tools/prepare/mode_line.hpp"

namespace wgindex::evaluation {
namespace {

using Path = std::initializer_list<std::string_view>;

Figure value(double v) { return {v, "", ""}; }
Figure none(const char* text) { return {std::nullopt, text, ""}; }

// A case that did not run, or a run wgindex-prepare refused, has no figures.
std::optional<Figure> notPrepared(const FrameResult& r) {
  // The failure is tested first: an exception may have left r.frame as it was constructed, so its
  // status says nothing then.
  if (!r.failure.empty()) return none("failed");
  if (!r.frame.prepared.made()) return none("refused");
  return std::nullopt;
}

// The value's text at the path of prepare.json; without one, `why` says
// which key is missing.
std::optional<std::string> member(const PreparedFrame& p, Path path, Figure& why) {
  // A key that is present but null counts as absent too; it is then named by its full path, while
  // a key not found is named by what the lookup reports. `why` is written on failure only, so a
  // caller may pass the same one to several lookups and return it if any failed.
  const runfiles::JsonLookup m = runfiles::jsonMember(p.json, path);
  if (!m.value || *m.value == "null") {
    why = {std::nullopt, "n/a", m.value ? runfiles::jsonPathText(path) : m.missing};
    return std::nullopt;
  }
  return m.value;
}

// Goes through member, so an absent key and a text that is no number both end as "n/a", the second
// marked "(not a number)" after the path.
std::optional<double> number(const PreparedFrame& p, Path path, Figure& why) {
  const auto text = member(p, path, why);
  if (!text) return std::nullopt;
  const auto v = runfiles::jsonNumber(*text);
  if (!v) why = {std::nullopt, "n/a", runfiles::jsonPathText(path) + " (not a number)"};
  return v;
}

// Takes its own copy to sort. The list must not be empty: n = 0 would index before its start, so
// callers test for that first. An even count gives the mean of the middle two: 1, 2, 4, 9 gives 3.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The run's samples beside the truth of the same pixels.
struct AlignedLine {
  // The four vectors grow together, one entry a sample, so one index serves them all.
  std::vector<double> measured;
  std::vector<double> light;  // the truth line's, the mean over the sample's bin
  std::vector<double> sigma;  // of the band's average there, over the bin
  std::vector<bool> inMode;
  std::size_t peakSample = 0;
  double scale = 1.0;  // least squares of measured on light over the mode
  double peak = 0.0;   // the truth line's brightest light
};

// A sample's bin must sit on whole pixels: 1e-3 of a pixel is far beyond
// the 32-bit positions' rounding (1e-5 of a pixel over these frames).
constexpr double ON_PIXEL = 1e-3;

// Fails as a whole when a key is absent, a sample misses the pixels or no sample lies in the mode.
// A line that is returned therefore has at least one mode sample, which lineErrorOf's division and
// the use of peakSample rely on.
std::optional<AlignedLine> aligned(const FrameRun& run, Figure& why) {
  const PreparedFrame& p = run.prepared;
  const auto offset = number(p, {"positions", "offset_um"}, why);
  const auto pitch = number(p, {"positions", "pitch_um"}, why);
  const auto bin = number(p, {"positions", "bin_factor"}, why);
  if (!offset || !pitch || !bin) return std::nullopt;
  // A sample's position is the centre of its bin, so the bin's first pixel lies half of f - 1
  // pixels before it: with f = 4, a centre at pixel 5.5 gives first = 4 and the bin 4 to 7.
  const auto f = static_cast<int32_t>(*bin);
  const synth::FrameTruth& t = run.truth;
  AlignedLine line;
  line.peak = t.peakLight;
  for (std::size_t i = 0; i < p.samples.size(); ++i) {
    const double u = runfiles::samplePosition(static_cast<int32_t>(i + 1), p.dx) + *offset;
    const double first = u / *pitch - 0.5 * (f - 1);
    const auto k0 = static_cast<int64_t>(std::lround(first));
    if (std::abs(first - static_cast<double>(k0)) > ON_PIXEL || k0 < 0 ||
        k0 + f > static_cast<int64_t>(t.pixels.size())) {
      why = {std::nullopt, "n/a", "positions (sample " + std::to_string(i + 1) + " off the frame's pixels)"};
      return std::nullopt;
    }
    // The bin's light is the mean of its f pixels. For independent pixel noise the variance of
    // that mean is the sum of the variances over f squared: four pixels of equal sigma give half
    // that sigma.
    double light = 0.0, variance = 0.0;
    for (int32_t j = 0; j < f; ++j) {
      const synth::FramePixelTruth& px = t.pixels[static_cast<std::size_t>(k0 + j)];
      light += px.light / f;
      variance += px.sigmaAverage * px.sigmaAverage / (static_cast<double>(f) * f);
    }
    // Mode membership is decided by the true light, not by the measured sample, so noise cannot
    // move a sample in or out of the mode.
    line.measured.push_back(p.samples[i]);
    line.light.push_back(light);
    line.sigma.push_back(std::sqrt(variance));
    line.inMode.push_back(light >= prepare::EXTENT_FRACTION * t.peakLight);
  }
  // Minimising the sum of (measured - scale * light)^2 gives scale = sum(measured * light) /
  // sum(light^2). The tails are left out, so a background left there does not pull on the scale.
  // The peak sample is the brightest in true light, the first one if several tie.
  double product = 0.0, squares = 0.0;
  for (std::size_t i = 0; i < line.light.size(); ++i) {
    if (line.light[i] > line.light[line.peakSample]) line.peakSample = i;
    if (!line.inMode[i]) continue;
    product += line.measured[i] * line.light[i];
    squares += line.light[i] * line.light[i];
  }
  if (!(squares > 0.0)) {
    why = {std::nullopt, "n/a", "positions (the run holds none of the mode)"};
    return std::nullopt;
  }
  line.scale = product / squares;
  return line;
}

// The mean of max(X, 0) for X normal of mean m and deviation s: the run
// sets samples below zero to zero.
double clippedMean(double m, double s) {
  // s must be above zero. For m = 0 and s = 1 the result is 0.399, for m = -1 it is 0.083, and for
  // m many deviations above zero it is practically m.
  const double z = m / s;
  const double density = std::exp(-0.5 * z * z) / std::sqrt(2.0 * std::numbers::pi);
  return m * 0.5 * std::erfc(-z / std::numbers::sqrt2) + s * density;
}

// A side needs a few samples for its offset to mean anything: its own
// scatter is then below 0.4 noise levels. Where all but a few are held at 0
// the offset is only bounded.
constexpr std::size_t MIN_SIDE_SAMPLES = 6;
// A share of the side's samples that must be exceeded: with 6 samples the limit is 5.7, so all six
// must be 0; with 100 it takes 96.
constexpr double ALL_CLIPPED = 0.95;

// The background left in a stretch of the line: the offset b that makes the
// clipped means of scale * light + b match the samples' sum (bisection: the
// clipped mean grows with b). In noise levels of the average there; none
// when nearly every sample is held at 0, which says only that b lies some
// noise levels below 0.
std::optional<double> leftOver(const AlignedLine& line, const std::vector<std::size_t>& samples) {
  // The samples must not be empty; backgroundResidual passes only sides of at least
  // MIN_SIDE_SAMPLES. `sigma` is the mean noise level of the stretch, which is both the unit of
  // the result and the margin of the search.
  double sum = 0.0, sigma = 0.0, top = 0.0;
  std::size_t zeros = 0;
  for (const std::size_t i : samples) {
    sum += line.measured[i];
    sigma += line.sigma[i] / static_cast<double>(samples.size());
    top = std::max(top, line.measured[i]);
    zeros += line.measured[i] == 0.0 ? 1 : 0;
  }
  if (static_cast<double>(zeros) > ALL_CLIPPED * static_cast<double>(samples.size())) return std::nullopt;
  const auto excess = [&](double b) {
    double expected = 0.0;
    for (const std::size_t i : samples) expected += clippedMean(line.scale * line.light[i] + b, line.sigma[i]);
    return expected - sum;
  };
  // The bracket reaches 100 noise levels below zero and as far above the largest sample. Each
  // round halves it, and an expected sum that falls short of the measured one means b must be
  // larger, so lo moves up. A hundred rounds take it down to the limit of a double.
  double lo = -100.0 * sigma, hi = top + 100.0 * sigma;
  for (int round = 0; round < 100; ++round) {
    const double mid = 0.5 * (lo + hi);
    (excess(mid) < 0.0 ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi) / sigma;
}

// Shared by the tail and peak columns. aligned and member both run before the test, so if both
// fail the key reported is the one of noise.sample_sigma, which wrote `why` last.
Figure averagedSigmaRatio(const FrameResult& r, bool atPeak) {
  if (const auto n = notPrepared(r)) return *n;
  Figure why;
  const auto line = aligned(r.frame, why);
  const auto text = member(r.frame.prepared, {"noise", "sample_sigma"}, why);
  if (!line || !text) return why;
  const auto sigma = runfiles::jsonNumbers(*text);
  // The list is indexed by sample below, so its length must equal the line's.
  if (!sigma || sigma->size() != line->measured.size()) {
    return {std::nullopt, "n/a", "noise.sample_sigma (not one number a sample)"};
  }
  // The peak is judged on one sample, the tails on the median of their ratios, which a few odd
  // samples hardly move. A run cropped to the mode has no tail sample and shows "-".
  if (atPeak) return value((*sigma)[line->peakSample] / line->sigma[line->peakSample]);
  std::vector<double> ratios;
  for (std::size_t i = 0; i < sigma->size(); ++i) {
    if (!line->inMode[i]) ratios.push_back((*sigma)[i] / line->sigma[i]);
  }
  return ratios.empty() ? none("-") : value(median(ratios));
}

Figure averagedTailRatio(const FrameResult& r) { return averagedSigmaRatio(r, false); }
Figure averagedPeakRatio(const FrameResult& r) { return averagedSigmaRatio(r, true); }

Figure replacedPixels(const FrameResult& r) {
  if (const auto n = notPrepared(r)) return *n;
  Figure why;
  const auto v = number(r.frame.prepared, {"averaging", "replaced_pixels"}, why);
  return v ? value(*v) : why;
}

// The order of the tests matters: a rewritten file can be absent because the case failed or
// because there is no convert, and only the failure text tells them apart. The comparison is of
// the whole text of the two dfield.dat files, so a difference in the last digit is a "no".
Figure secondWriterAgrees(const FrameResult& r) {
  if (r.setup.kind.rewrite.empty()) return none("-");
  if (!r.failure.empty()) return none("failed");
  if (!r.rewritten) return none("no convert");
  if (!r.rewritten->made()) return none("refused");
  if (!r.frame.prepared.made()) return none("refused");
  return value(r.rewritten->dfieldText == r.frame.prepared.dfieldText ? 1.0 : 0.0);
}

// The misfit is in the measured line's units, so it is divided by the peak in those units, scale
// times the true peak. A line twice as large doubles both and gives the same error.
double lineErrorOf(const AlignedLine& line) {
  double squares = 0.0;
  int32_t n = 0;
  for (std::size_t i = 0; i < line.measured.size(); ++i) {
    if (!line.inMode[i]) continue;
    const double d = line.measured[i] - line.scale * line.light[i];
    squares += d * d;
    ++n;
  }
  return std::sqrt(squares / n) / (line.scale * line.peak);
}

}  // namespace

Figure linePercent(const FrameResult& r) {
  Figure f = lineError(r);
  if (f.value) *f.value *= 100.0;
  return f;
}

// one_line is already a sigma, so unlike the model's `a` it is compared without a root.
Figure farTailRatio(const FrameResult& r) {
  if (const auto n = notPrepared(r)) return *n;
  Figure why;
  const auto v = number(r.frame.prepared, {"noise", "one_line"}, why);
  return v ? value(*v / r.frame.truth.sigmaTailOneLine) : why;
}

// The model gives a variance, a + b S, so at S = 0 its sigma is the root of `a` alone.
Figure modelTailRatio(const FrameResult& r) {
  if (const auto n = notPrepared(r)) return *n;
  Figure why;
  const auto a = number(r.frame.prepared, {"noise", "model", "a"}, why);
  return a ? value(std::sqrt(*a) / r.frame.truth.sigmaTailOneLine) : why;
}

// With a = 0.0001, b = 0.0003 and a peak light of 1 the model's sigma is 0.02; a true sigma of
// 0.02 then gives 1.
Figure modelPeakRatio(const FrameResult& r) {
  if (const auto n = notPrepared(r)) return *n;
  Figure why;
  const auto a = number(r.frame.prepared, {"noise", "model", "a"}, why);
  const auto b = number(r.frame.prepared, {"noise", "model", "b"}, why);
  if (!a || !b) return why;
  const synth::FrameTruth& t = r.frame.truth;
  return value(std::sqrt(*a + *b * t.peakLight) / t.sigmaPeakOneLine);
}

// Splits the tail samples at the peak sample and fits an offset to each side on its own, so a rise
// across the frame is not averaged away. The result keeps its sign while the sides are compared by
// size: -1.5 wins over 0.8. Sides that are too short are skipped, and "-" remains if both are.
Figure backgroundResidual(const FrameResult& r) {
  if (const auto n = notPrepared(r)) return *n;
  Figure why;
  const auto line = aligned(r.frame, why);
  if (!line) return why;
  std::vector<std::size_t> before, after;
  for (std::size_t i = 0; i < line->measured.size(); ++i) {
    if (!line->inMode[i]) (i < line->peakSample ? before : after).push_back(i);
  }
  std::optional<double> worse;
  for (const auto* side : {&before, &after}) {
    if (side->size() < MIN_SIDE_SAMPLES) continue;
    const std::optional<double> b = leftOver(*line, *side);
    // One side held at 0 decides the cell, even if the other side has an offset: the worse of the
    // two is then unknown.
    if (!b) return none("all 0");
    if (!worse || std::abs(*b) > std::abs(*worse)) worse = b;
  }
  return worse ? value(*worse) : none("-");
}

Figure backgroundWarned(const FrameResult& r) {
  if (const auto n = notPrepared(r)) return *n;
  Figure why;
  const auto text = member(r.frame.prepared, {"background", "sides_differ"}, why);
  if (!text) return why;
  if (*text != "true" && *text != "false") return {std::nullopt, "n/a", "background.sides_differ (not true or false)"};
  return value(*text == "true" ? 1.0 : 0.0);
}

// Signed, so a reader who needs the size of the error must take the absolute value.
Figure tiltError(const FrameResult& r) {
  if (const auto n = notPrepared(r)) return *n;
  Figure why;
  const auto angle = number(r.frame.prepared, {"tilt", "angle_deg"}, why);
  return angle ? value(*angle - r.frame.truth.tiltDeg) : why;
}

Figure lineError(const FrameResult& r) {
  if (const auto n = notPrepared(r)) return *n;
  Figure why;
  const auto line = aligned(r.frame, why);
  return line ? value(lineErrorOf(*line)) : why;
}

// Needs both runs: the tilted one is covered by notPrepared, the untilted one is tested here. Each
// line is fitted with its own scale, so the ratio compares shapes, not levels.
Figure untiltedLineErrorRatio(const FrameResult& r) {
  if (!r.setup.kind.untiltedTwin()) return none("-");
  if (const auto n = notPrepared(r)) return *n;
  if (!r.untilted || !r.untilted->prepared.made()) return none("refused");
  Figure why;
  const auto tilted = aligned(r.frame, why);
  const auto flat = aligned(*r.untilted, why);
  if (!tilted || !flat) return why;
  return value(lineErrorOf(*tilted) / lineErrorOf(*flat));
}

// Built once and kept for the life of the program, so references to its entries stay valid. The
// order here is the order of the table's columns.
const std::vector<Column>& frameColumns() {
  static const std::vector<Column> columns = {
      {"tails", "far-tail estimate of one line's noise / true sigma at S = 0 (noise.one_line)", 2, farTailRatio},
      {"model0", "noise model's sigma of one line at S = 0 / truth (sqrt(noise.model.a))", 2, modelTailRatio},
      {"modelP", "noise model's sigma of one line at the peak / truth (sqrt(a + b S))", 2, modelPeakRatio},
      {"avg0", "median over the tail samples of noise.sample_sigma / the average's true sigma", 2, averagedTailRatio},
      {"avgP", "noise.sample_sigma at the peak sample / the average's true sigma there", 2, averagedPeakRatio},
      {"bg", "background left in the run's tails, in noise levels of the average (the worse side)", 2,
       backgroundResidual},
      {"warn", "background.sides_differ: the intake warns that the sides differ", -1, backgroundWarned},
      {"tilt", "tilt.angle_deg - the true angle, degrees", 3, tiltError},
      {"line%", "RMS over the mode of (dfield.dat - true line) / peak, %", 3, linePercent},
      {"/flat", "the tilted frame's line error / the same frame untilted", 2, untiltedLineErrorRatio},
      {"repl", "averaging.replaced_pixels", 0, replacedPixels},
      {"writer2", "the second writer's file gives the same dfield.dat", -1, secondWriterAgrees},
  };
  return columns;
}

// An unknown heading throws, so a renamed column stops its callers.
const Column& frameColumn(const std::string& heading) {
  for (const Column& c : frameColumns()) {
    if (c.heading == heading) return c;
  }
  throw std::invalid_argument("no column " + heading);
}

}  // namespace wgindex::evaluation
