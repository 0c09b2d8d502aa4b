/*
 * Turns a measured line into the run's non-negative, binned samples and a record of how they were
 * obtained. finishLine leads: the line's regions give a peak and two far tails, the tails give the
 * noise and the background, and these set the threshold that marks the mode's extent. A crop
 * around that extent, or one starting at the surface, is then averaged into bins. The order
 * matters, since later steps divide by counts and index by limits that earlier ones have checked.
 * Sample runs are inclusive at both ends, and a line that fails a check is refused with an
 * InputError.
 */
#include "tools/prepare/mode_line.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "numeric/one_based_array.hpp"
#include "tools/prepare/tail_background.hpp"

namespace wgindex::prepare {
namespace {

// Default stream formatting keeps six significant digits, so 1234567 reads 1.23457e+06; this is
// for messages, not for values that are computed with.
std::string shown(double v) {
  std::ostringstream text;
  text << v;
  return text.str();
}

// Does not return, so code after a failed check may rely on the condition checked.
[[noreturn]] void refuse(const MeasuredLine& line, const std::string& what) {
  throw InputError(line.source.string() + ": " + what);
}

// Here k stands for the pair (k, k + 1), hence the strict bound on an inclusive run: samples 3 to
// 6 give the pairs starting at 3, 4 and 5. The two sides are walked separately, so no pair spans
// the mode between them.
template <class Square>
double sumOverTailPairs(const LineTails& tails, const Square& square) {
  double sum = 0.0;
  for (const SampleRun& side : {tails.left, tails.right}) {
    for (int32_t k = side.first; k < side.last; ++k) sum += square(static_cast<std::size_t>(k));
  }
  return sum;
}

// Independent noise of variance s^2 gives neighbouring differences of
// variance 2 s^2; MIN_TAIL_SAMPLES leaves at least 14 pairs.
NoiseFacts tailNoise(const MeasuredLine& line, const LineTails& tails) {
  NoiseFacts noise;
  noise.tailPairs = tails.pairs();
  const std::vector<double>& v = line.mean;
  const double averaged = sumOverTailPairs(tails, [&](std::size_t k) { return (v[k + 1] - v[k]) * (v[k + 1] - v[k]); });
  const double oneLine = sumOverTailPairs(tails, [&](std::size_t k) { return line.pairSquares[k]; });
  // Differences are taken instead of deviations from a mean because a slowly varying background
  // nearly cancels between neighbours and so hardly counts as noise. The division needs at least
  // one pair, which tailsOrRefuse has ensured by the time finishLine calls this.
  noise.averaged = std::sqrt(averaged / (2.0 * noise.tailPairs * line.differenceShare));
  noise.oneLine = std::sqrt(oneLine / (2.0 * noise.tailPairs * line.count));
  return noise;
}

// The comparison is strict: with zero noise a height of zero is still refused, while any positive
// height passes. The message then writes 0 for the ratio instead of dividing by zero.
void checkMode(const MeasuredLine& line, double height, const NoiseFacts& noise) {
  if (height > NO_MODE_SNR * noise.averaged) return;
  refuse(line, "no mode in the cut: its brightest sample stands " + shown(height) + " above the background, " +
                   (noise.averaged > 0.0 ? shown(height / noise.averaged) : std::string("0")) +
                   " times the noise " + shown(noise.averaged) + " (a mode needs more than " + shown(NO_MODE_SNR) + ")");
}

// The run around `peak` of samples for which `inside` holds.
template <class Inside>
SampleRun runAround(int32_t peak, int32_t n, const Inside& inside) {
  // Starts from the peak without testing it and stops at the first sample on either side that
  // fails, so a second hump beyond a dip below the threshold is not joined to the run.
  SampleRun run{peak, peak};
  while (run.first > 0 && inside(run.first - 1)) --run.first;
  while (run.last < n - 1 && inside(run.last + 1)) ++run.last;
  return run;
}

// With the run starting at the surface, the mode may reach the line's start.
SampleRun modeExtent(const MeasuredLine& line, const std::vector<double>& above, int32_t peak, double threshold,
               bool boundedBySurface) {
  const auto n = static_cast<int32_t>(above.size());
  const SampleRun extent = runAround(peak, n, [&](int32_t k) { return above[static_cast<std::size_t>(k)] > threshold; });
  // Touching an end means the signal had not fallen to the threshold there, so part of the mode
  // may lie outside. A surface excuses the start but not the far end; when both ends are touched
  // the message names the far one.
  if ((extent.first == 0 && !boundedBySurface) || extent.last == n - 1) {
    const int32_t k = extent.last == n - 1 ? n - 1 : 0;
    refuse(line, "the mode reaches the " + line.end + " at " + line.placeOf(k) + ": the cut there is " +
                     shown(above[static_cast<std::size_t>(k)]) + " above the background, more than " +
                     shown(threshold) + " (the larger of " + shown(100.0 * EXTENT_FRACTION) + " % of the peak and " +
                     shown(EXTENT_SNR) + " noise levels); a mode cut off cannot be reconstructed");
  }
  return extent;
}

// kept is the inclusive range of line samples to bin, its length a multiple of factor once the
// crop is complete. margin is the margin asked for, which the line's ends may have cut short.
struct Crop {
  SampleRun kept;
  int32_t margin = 0;
  int32_t factor = 1;
};

// Rounds the division up, so that the bins number at most MAX_POINTS: a length of MAX_POINTS gives
// 1, one sample more gives 2. A length of 0 would give 0, which callers must avoid as they divide
// by the result.
int32_t binFactor(int32_t length) { return (length + MAX_POINTS - 1) / MAX_POINTS; }

// Keeps the extent's own length on either side as far as the line goes: an extent of 40 to 59 in
// 100 samples keeps 20 to 79, in 70 samples 20 to 69. What fills no bin is taken off both ends,
// the odd sample from the far one: of 3 unused, 1 goes in front and 2 behind.
Crop cropAndBin(const SampleRun& extent, int32_t n) {
  Crop crop;
  crop.margin = extent.length();
  crop.kept = {std::max(0, extent.first - crop.margin), std::min(n - 1, extent.last + crop.margin)};
  const int32_t length = crop.kept.length();
  crop.factor = binFactor(length);
  const int32_t unused = length % crop.factor;
  crop.kept.first += unused / 2;
  crop.kept.last -= unused - unused / 2;
  return crop;
}

// The line sample that starts the first bin of f when that bin's centre is to
// lie one bin's width beyond the surface (the program's x = dx): the bin
// centred at first + (f - 1) / 2 lies at the surface's sample + f.
int32_t firstBeyondSurface(double surfaceSample, int32_t f) {
  // For a surface at sample 10 and f = 3 this gives 12: the bin 12 to 14 is centred on 13 = 10 +
  // 3. With f = 2 the sum 11.5 rounds to 12, whose bin is centred on 12.5 instead of 12; rounding
  // shifts a centre by at most half a sample.
  return static_cast<int32_t>(std::lround(surfaceSample + 0.5 * (f + 1)));
}

// A guide under air: the run starts at the surface, whose samples in the air
// carry nothing of the guide's index, and the margin is kept on the far side
// only. Bins are counted from the surface, what does not fill one is dropped
// at the far end.
Crop cropFromSurface(const MeasuredLine& line, const SampleRun& extent, int32_t peak, double surface) {
  const auto n = static_cast<int32_t>(line.mean.size());
  const double surfaceSample = (surface - line.origin) / line.pitch;
  const std::string at = "the surface at " + shown(surface) + " um";
  // Half a sample of slack lets the surface lie at the outer edge of the first sample. Even at
  // -0.5 the first kept sample is lround(0.5) = 1 for a factor of 1, so the crop cannot start
  // before the line.
  if (surfaceSample < -0.5) {
    refuse(line, at + " lies before the line's first sample (at " + shown(line.origin) + " um)");
  }
  if (surfaceSample >= peak) {
    refuse(line, at + " lies at or beyond the mode's peak (" + line.placeOf(peak) + ", at " +
                     shown(line.origin + peak * line.pitch) +
                     " um): under air the mode lies beyond its surface, in increasing position; flip the image so "
                     "that the depth grows with the pixel index");
  }
  Crop crop;
  crop.margin = extent.length();
  const int32_t last = std::min(n - 1, extent.last + crop.margin);
  // The factor depends on the length it bins; a second round settles it, as
  // the first sample moves by less than a bin.
  crop.factor = 1;
  for (int round = 0; round < 2; ++round) {
    // At least 1 is passed on because a surface close to the line's end can leave no samples, and
    // a factor of 0 would break the remainder taken below.
    crop.factor = binFactor(std::max(1, last - firstBeyondSurface(surfaceSample, crop.factor) + 1));
  }
  crop.kept.first = firstBeyondSurface(surfaceSample, crop.factor);
  const int32_t length = last - crop.kept.first + 1;
  crop.kept.last = last - length % crop.factor;
  if (crop.kept.length() < MIN_LINE_SAMPLES * crop.factor) {
    refuse(line, at + " leaves " + std::to_string(crop.kept.length()) + " samples before the line ends; at least " +
                     std::to_string(MIN_LINE_SAMPLES) + " are needed");
  }
  return crop;
}

// Averages instead of summing, so the samples keep the line's intensity scale whatever the factor.
// Clipping follows the averaging, which lets noise cancel first: -1, 2 and 2 give 1 and nothing is
// clipped. negatives counts clipped bins, not line samples.
std::vector<float> binned(const std::vector<double>& above, const Crop& crop, int32_t& negatives) {
  std::vector<float> samples;
  negatives = 0;
  for (int32_t start = crop.kept.first; start + crop.factor - 1 <= crop.kept.last; start += crop.factor) {
    double sum = 0.0;
    for (int32_t k = start; k < start + crop.factor; ++k) sum += above[static_cast<std::size_t>(k)];
    const double mean = sum / crop.factor;
    if (mean < 0.0) ++negatives;
    samples.push_back(mean < 0.0 ? 0.0f : static_cast<float>(mean));
  }
  return samples;
}

// offset is the position of run sample 0, one bin before the first kept bin, so that sample i lies
// at offset + i dx. With origin 0, pitch 0.5, first sample 12 and factor 3, dx is 1.5 and offset
// 5, and sample 1 lies at 6.5, the place of line sample 13. reportedOffset counts from the surface
// where one is given, else it equals offset.
PositionFacts positionsOf(const MeasuredLine& line, const Crop& crop, std::optional<double> surface) {
  PositionFacts p;
  p.pitch = line.pitch;
  p.cropFirst = crop.kept.first;
  p.cropLast = crop.kept.last;
  p.margin = crop.margin;
  p.binFactor = crop.factor;
  p.dx = crop.factor * line.pitch;
  // Run sample i is centred on line sample first + (i - 1) f + (f - 1) / 2.
  p.offset = line.origin + (crop.kept.first + 0.5 * (crop.factor - 1) - crop.factor) * line.pitch;
  p.surface = surface;
  p.reportedOffset = p.offset - surface.value_or(0.0);
  return p;
}

// The length is checked before the extremes are dereferenced. A constant line is refused here
// because it has no peak to build regions around.
void checkLine(const MeasuredLine& line) {
  const auto n = static_cast<int32_t>(line.mean.size());
  if (n < MIN_LINE_SAMPLES) {
    refuse(line, "the cut holds " + std::to_string(n) + " samples; at least " + std::to_string(MIN_LINE_SAMPLES) +
                     " are needed");
  }
  const auto [low, high] = std::minmax_element(line.mean.begin(), line.mean.end());
  if (*low == *high) refuse(line, "no mode in the cut: every sample is " + shown(*low));
}

// Passes the tails through unchanged, so that the caller obtains them only after the check on
// which the noise estimate depends.
LineTails tailsOrRefuse(const MeasuredLine& line, const SampleRun& core, const LineTails& tails) {
  const int32_t count = tails.samples();
  if (count < MIN_TAIL_SAMPLES) {
    refuse(line, "the mode leaves too little background: its half-maximum core spans " + line.placeOf(core.first) +
                     " to " + line.placeOf(core.last) + ", and beyond its width on either side lie " +
                     std::to_string(count) + " samples (at least " + std::to_string(MIN_TAIL_SAMPLES) +
                     " are needed for the background and the noise)");
  }
  return tails;
}

// The medians are recorded whatever the method, so a difference between the sides is noticed even
// when nothing is subtracted. The levels and the slope describe what is actually taken off: 0
// without tail subtraction, and no level for a side without samples. The fit's slope is per
// sample, hence the division by the pitch.
BackgroundFacts backgroundFacts(const MeasuredLine& line, const LineFinish& how, const BackgroundFit& fit,
                                const LineTails& tails, int32_t peak, const NoiseFacts& noise) {
  BackgroundFacts b;
  b.method = how.background;
  b.shape = fit.shape;
  b.leftMedian = fit.leftMedian;
  b.rightMedian = fit.rightMedian;
  b.tailSamples = tails.samples();
  const bool subtracted = how.background == Background::Tails;
  const auto levelAt = [&](const SampleRun& side) -> std::optional<double> {
    if (side.empty()) return std::nullopt;
    return subtracted ? fit.at(side.middle()) : 0.0;
  };
  b.leftLevel = levelAt(tails.left);
  b.rightLevel = levelAt(tails.right);
  b.value = subtracted ? fit.at(peak) : 0.0;
  b.slopePerUm = subtracted ? fit.slope / line.pitch : 0.0;
  b.sidesDiffer = fit.leftMedian && fit.rightMedian &&
                  std::fabs(*fit.rightMedian - *fit.leftMedian) > SIDES_DIFFER * noise.averaged;
  return b;
}

// Rounded because placeOf is given a whole sample index.
std::string placeOfMiddle(const MeasuredLine& line, const SampleRun& side) {
  return line.placeOf(static_cast<int32_t>(std::lround(side.middle())));
}

// Dereferences both medians, so it may be called only when sidesDiffer is set, which requires
// them.
std::string sidesWarning(const MeasuredLine& line, const LineTails& tails, const BackgroundFacts& b,
                         const NoiseFacts& noise) {
  const double apart = std::fabs(*b.rightMedian - *b.leftMedian);
  std::string done;
  switch (b.method) {
    case Background::Tails:
      done = b.shape == BackgroundShape::Line
                 ? "a line through them is subtracted"
                 : "one level is subtracted, which leaves their difference as a slope under the mode";
      break;
    case Background::DarkFrame: done = "nothing is subtracted beyond the dark frame"; break;
    case Background::None: done = "nothing is subtracted"; break;
  }
  return "the background differs between the far tails: " + shown(*b.leftMedian) + " around " +
         placeOfMiddle(line, tails.left) + ", " + shown(*b.rightMedian) + " around " + placeOfMiddle(line, tails.right) +
         ", " + (noise.averaged > 0.0 ? shown(apart / noise.averaged) : std::string("infinitely many")) +
         " noise levels of the average apart; " + done;
}

// Meant for a line fit that was asked for but not obtained. When both sides are short, the one
// before the mode is named.
std::string oneSidedWarning(const MeasuredLine& line, const LineTails& tails, const BackgroundFit& fit) {
  const bool left = tails.left.length() < MIN_SIDE_SAMPLES;
  return "the far tail " + std::string(left ? "before" : "after") + " the mode holds " +
         std::to_string(std::max(0, (left ? tails.left : tails.right).length())) + " samples, fewer than the " +
         std::to_string(MIN_SIDE_SAMPLES) + " a background line needs on each side (up to the " + line.end +
         "): the tails' median, " + shown(fit.level) + ", is subtracted instead";
}

// The samples named in the record are those of the source's line.
void numberAsTheSource(int32_t first, FinishedLine& out) {
  // Must come last and run once: the crop and binning index line.mean from 0, and a second call
  // would shift again. With first = 100, a peak at 25 is recorded as 125.
  for (int32_t* k : {&out.mode.peakSample, &out.mode.coreFirst, &out.mode.coreLast, &out.mode.extentFirst,
                     &out.mode.extentLast, &out.positions.cropFirst, &out.positions.cropLast}) {
    *k += first;
  }
}

}  // namespace

// how.surface must be set when how.startAtSurface is; a surface given without that flag changes
// just the reported positions, not the crop.
FinishedLine finishLine(const MeasuredLine& line, const LineFinish& how) {
  checkLine(line);
  FinishedLine out;
  const LineRegions regions = lineRegions(line.mean);
  const int32_t peak = regions.peak;
  const LineTails tails = tailsOrRefuse(line, regions.core, regions.tails);
  out.noise = tailNoise(line, tails);
  // Fitted even when the tails are not subtracted, since the record and the warning need its
  // medians.
  const BackgroundFit background = fitBackground(line.mean, tails, how.shape);
  out.background = backgroundFacts(line, how, background, tails, peak, out.noise);
  if (out.background.sidesDiffer) out.warnings.push_back(sidesWarning(line, tails, out.background, out.noise));
  if (how.background == Background::Tails && how.shape == BackgroundShape::Line &&
      background.shape != BackgroundShape::Line) {
    out.warnings.push_back(oneSidedWarning(line, tails, background));
  }

  std::vector<double> above(line.mean);
  if (how.background == Background::Tails) {
    for (std::size_t k = 0; k < above.size(); ++k) above[k] -= background.at(static_cast<double>(k));
  }
  // Read at the peak found before subtraction; the peak is not searched for again.
  const double height = above[static_cast<std::size_t>(peak)];
  checkMode(line, height, out.noise);
  // The noise term takes over for weak modes, where a fixed share of the height would sink into
  // the noise and let the extent run on through the background.
  const double threshold = std::max(EXTENT_FRACTION * height, EXTENT_SNR * out.noise.averaged);
  const SampleRun extent = modeExtent(line, above, peak, threshold, how.startAtSurface);
  out.mode = {peak, height, regions.core.first, regions.core.last, threshold, extent.first, extent.last};

  const Crop crop = how.startAtSurface ? cropFromSurface(line, extent, peak, *how.surface)
                                       : cropAndBin(extent, static_cast<int32_t>(line.mean.size()));
  // Writes the clipped count into out.background, so that record must be filled beforehand or the
  // count would be overwritten.
  out.samples = binned(above, crop, out.background.negativesClipped);
  out.positions = positionsOf(line, crop, how.surface);
  out.positions.surfaceGuide = how.startAtSurface;
  numberAsTheSource(line.firstIndex, out);
  return out;
}

}  // namespace wgindex::prepare
