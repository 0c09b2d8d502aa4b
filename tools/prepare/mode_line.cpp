/*
 * Turns one measured line across a guide into the samples of a run. finishLine drives the steps in
 * a fixed order: the half-maximum core around the brightest sample fixes the far tails, the tails
 * give background and noise, and these set the threshold that bounds the mode, from which crop and
 * bin factor follow. Stretches of the line are passed between the helpers as index pairs with both
 * ends included. A line that fails a check ends in an InputError thrown through refuse, so later
 * steps rely on what earlier ones have checked.
 */
#include "tools/prepare/mode_line.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "numeric/one_based_array.hpp"

namespace wgindex::prepare {
namespace {

// Both ends belong to the run, so 3..5 has length 3. An empty run may have a length below zero,
// not just zero, which is why the sums over tails clamp it.
struct Run {
  int32_t first = 0, last = 0;
  int32_t length() const { return last - first + 1; }
};

// The samples k in [first, last] of each tail; an empty side has last < first.
struct Tails {
  Run left, right;
};

// A stream's default format keeps six significant digits, so numbers in messages are rounded while
// the checks use the full values.
std::string shown(double v) {
  std::ostringstream text;
  text << v;
  return text.str();
}

[[noreturn]] void refuse(const MeasuredLine& line, const std::string& what) {
  throw InputError(line.source.string() + ": " + what);
}

// The first of several equal maxima wins, so a flat-topped peak is placed at its left end. The
// vector must not be empty, which checkLine ensures.
int32_t brightest(const std::vector<double>& v) {
  return static_cast<int32_t>(std::max_element(v.begin(), v.end()) - v.begin());
}

// The run around `peak` of samples for which `inside` holds.
template <class Inside>
Run runAround(int32_t peak, int32_t n, const Inside& inside) {
  // The peak itself is not tested, so the run holds at least one sample whatever `inside` says
  // about it.
  Run run{peak, peak};
  while (run.first > 0 && inside(run.first - 1)) --run.first;
  while (run.last < n - 1 && inside(run.last + 1)) ++run.last;
  return run;
}

// Measuring from the smallest value makes the core independent of a constant background: for a
// line from 100 to 500 the level is 300, and with 1000 added everywhere it is 1300 and picks the
// same samples.
Run halfMaximumCore(const std::vector<double>& v, int32_t peak) {
  const auto [low, high] = std::minmax_element(v.begin(), v.end());
  const double halfway = *low + 0.5 * (*high - *low);
  return runAround(peak, static_cast<int32_t>(v.size()), [&](int32_t k) { return v[static_cast<std::size_t>(k)] >= halfway; });
}

// The guard on each side is as wide as the core. With a core of 40..49 in 100 samples the tails
// are 0..29 and 60..99; with a core of 5..14 the left tail ends at -6 and is empty.
Tails farTails(const Run& core, int32_t n) {
  const int32_t guard = core.length();
  return {{0, core.first - guard - 1}, {core.last + guard + 1, n - 1}};
}

// Without the clamp, the negative length of an empty side would be taken off the other side's
// count.
int32_t tailSamples(const Tails& tails) {
  return std::max(0, tails.left.length()) + std::max(0, tails.right.length());
}

std::vector<double> samplesOf(const std::vector<double>& v, const Run& run) {
  // An empty side can have ends outside the vector, so no iterator may be formed from them.
  if (run.last < run.first) return {};
  return {v.begin() + run.first, v.begin() + run.last + 1};
}

// Takes its own copy because nth_element reorders the values. For an even count nth_element puts
// the upper middle value in place with nothing larger before it, so the largest of the front half
// is the lower middle: 4, 1, 3, 2 gives 3 and 2, hence 2.5.
double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  if (values.size() % 2 == 1) return *middle;
  return 0.5 * (*middle + *std::max_element(values.begin(), middle));
}

// A side without samples leaves its own median unset. The common value is the median of the joined
// samples, not the mean of the two medians, so the longer side weighs more.
BackgroundFacts tailBackground(const std::vector<double>& v, const Tails& tails) {
  BackgroundFacts facts;
  std::vector<double> left = samplesOf(v, tails.left), right = samplesOf(v, tails.right);
  if (!left.empty()) facts.leftMedian = median(left);
  if (!right.empty()) facts.rightMedian = median(right);
  left.insert(left.end(), right.begin(), right.end());
  facts.value = median(std::move(left));
  return facts;
}

// Neighbouring pairs (k, k + 1) that lie in one tail.
int32_t tailPairs(const Tails& tails) {
  // The step from the left tail's end to the right tail's start is no pair, as the mode lies
  // between them. Sixteen samples make 14 pairs when both sides hold some and 15 when one side
  // holds them all.
  return std::max(0, tails.left.length() - 1) + std::max(0, tails.right.length() - 1);
}

// Must visit exactly the pairs that tailPairs counts, since tailNoise divides one by the other.
// For an empty side the loop does not start, so no negative index reaches the cast.
template <class Square>
double sumOverTailPairs(const Tails& tails, const Square& square) {
  double sum = 0.0;
  for (const Run& side : {tails.left, tails.right}) {
    for (int32_t k = side.first; k < side.last; ++k) sum += square(static_cast<std::size_t>(k));
  }
  return sum;
}

// Independent noise of variance s^2 gives neighbouring differences of
// variance 2 s^2; MIN_TAIL_SAMPLES leaves at least 14 pairs.
NoiseFacts tailNoise(const MeasuredLine& line, const Tails& tails) {
  // The averaged noise comes from the mean line's own differences; the one-line noise divides the
  // pooled squares by the number of lines as well. With 14 pairs whose squares sum to 56, the
  // averaged noise is sqrt(56 / 28), about 1.41.
  NoiseFacts noise;
  noise.tailPairs = tailPairs(tails);
  const std::vector<double>& v = line.mean;
  const double averaged = sumOverTailPairs(tails, [&](std::size_t k) { return (v[k + 1] - v[k]) * (v[k + 1] - v[k]); });
  const double oneLine = sumOverTailPairs(tails, [&](std::size_t k) { return line.pairSquares[k]; });
  noise.averaged = std::sqrt(averaged / (2.0 * noise.tailPairs));
  noise.oneLine = std::sqrt(oneLine / (2.0 * noise.tailPairs * line.count));
  return noise;
}

// With zero noise any height above zero passes, while a height of zero is refused; the message
// then prints 0 instead of dividing by zero.
void checkMode(const MeasuredLine& line, double height, const NoiseFacts& noise) {
  if (height > NO_MODE_SNR * noise.averaged) return;
  refuse(line, "no mode in the cut: its brightest sample stands " + shown(height) + " above the background, " +
                   (noise.averaged > 0.0 ? shown(height / noise.averaged) : std::string("0")) +
                   " times the noise " + shown(noise.averaged) + " (a mode needs more than " + shown(NO_MODE_SNR) + ")");
}

// With the run starting at the surface, the mode may reach the line's start.
Run modeExtent(const MeasuredLine& line, const std::vector<double>& above, int32_t peak, double threshold,
               bool boundedBySurface) {
  const auto n = static_cast<int32_t>(above.size());
  const Run extent = runAround(peak, n, [&](int32_t k) { return above[static_cast<std::size_t>(k)] > threshold; });
  // Reaching the far end is refused in either case, the start only when no surface bounds the mode
  // there. If both ends are reached, the message names the far one.
  if ((extent.first == 0 && !boundedBySurface) || extent.last == n - 1) {
    const int32_t k = extent.last == n - 1 ? n - 1 : 0;
    refuse(line, "the mode reaches the " + line.end + " at " + line.placeOf(k) + ": the cut there is " +
                     shown(above[static_cast<std::size_t>(k)]) + " above the background, more than " +
                     shown(threshold) + " (the larger of " + shown(100.0 * EXTENT_FRACTION) + " % of the peak and " +
                     shown(EXTENT_SNR) + " noise levels); a mode cut off cannot be reconstructed");
  }
  return extent;
}

// The kept length is a whole number of bins once the crop is finished. The margin is the one asked
// for, even where the line's end cut it short.
struct Crop {
  Run kept;
  int32_t margin = 0;
  int32_t factor = 1;
};

// Division rounded up: MAX_POINTS samples give 1, one more gives 2. The length must be at least 1,
// or the factor becomes 0 and the remainder taken with it is undefined.
int32_t binFactor(int32_t length) { return (length + MAX_POINTS - 1) / MAX_POINTS; }

// An extent of 40..59 has a margin of 20 and keeps 20..79 if the line is long enough. An odd
// leftover sample goes from the far end: of three unused, one is dropped in front and two behind.
Crop cropAndBin(const Run& extent, int32_t n) {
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
  // For a surface at sample 10 and f = 3 the first bin starts at 12 and is centred at 13, three
  // samples beyond. For f = 2 the start 11.5 rounds to 12, which puts the centre half a sample too
  // far.
  return static_cast<int32_t>(std::lround(surfaceSample + 0.5 * (f + 1)));
}

// A guide under air: the run starts at the surface, whose samples in the air
// carry nothing of the guide's index, and the margin is kept on the far side
// only. Bins are counted from the surface, what does not fill one is dropped
// at the far end.
Crop cropFromSurface(const MeasuredLine& line, const Run& extent, int32_t peak, double surface) {
  const auto n = static_cast<int32_t>(line.mean.size());
  const double surfaceSample = (surface - line.origin) / line.pitch;
  const std::string at = "the surface at " + shown(surface) + " um";
  // Half a sample before sample 0 still counts as on the line. This bound also keeps the first
  // kept sample at 1 or later, so the crop does not start before the line.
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
    // The lower limit of 1 keeps the factor from becoming 0, as the remainder below is taken with
    // it.
    crop.factor = binFactor(std::max(1, last - firstBeyondSurface(surfaceSample, crop.factor) + 1));
  }
  crop.kept.first = firstBeyondSurface(surfaceSample, crop.factor);
  const int32_t length = last - crop.kept.first + 1;
  // Only the far end gives way here, because moving the first sample would shift the bins off the
  // surface.
  crop.kept.last = last - length % crop.factor;
  if (crop.kept.length() < MIN_LINE_SAMPLES * crop.factor) {
    refuse(line, at + " leaves " + std::to_string(crop.kept.length()) + " samples before the line ends; at least " +
                     std::to_string(MIN_LINE_SAMPLES) + " are needed");
  }
  return crop;
}

// Clipping comes after averaging, so values below zero inside a bin still pull its mean down: -3
// and 5 give 1 and are not counted. The count is therefore of bins, not of line samples.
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

// With origin 0, pitch 0.5, first sample 10 and f = 3, the offset is 4 and dx is 1.5. Run sample 1
// then lies at 5.5, which is line sample 11, the middle of 10..12.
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
  // The reported offset counts from the surface if one was given, with or without a run that
  // starts there; otherwise it equals the offset.
  p.reportedOffset = p.offset - surface.value_or(0.0);
  return p;
}

// The length is checked first, since the smallest and largest values of an empty line could not be
// read.
void checkLine(const MeasuredLine& line) {
  const auto n = static_cast<int32_t>(line.mean.size());
  if (n < MIN_LINE_SAMPLES) {
    refuse(line, "the cut holds " + std::to_string(n) + " samples; at least " + std::to_string(MIN_LINE_SAMPLES) +
                     " are needed");
  }
  const auto [low, high] = std::minmax_element(line.mean.begin(), line.mean.end());
  if (*low == *high) refuse(line, "no mode in the cut: every sample is " + shown(*low));
}

// Both sides count together, so a mode near one end passes if the other side alone holds enough
// samples.
Tails tailsOrRefuse(const MeasuredLine& line, const Run& core) {
  const Tails tails = farTails(core, static_cast<int32_t>(line.mean.size()));
  const int32_t count = tailSamples(tails);
  if (count < MIN_TAIL_SAMPLES) {
    refuse(line, "the mode leaves too little background: its half-maximum core spans " + line.placeOf(core.first) +
                     " to " + line.placeOf(core.last) + ", and beyond its width on either side lie " +
                     std::to_string(count) + " samples (at least " + std::to_string(MIN_TAIL_SAMPLES) +
                     " are needed for the background and the noise)");
  }
  return tails;
}

}  // namespace

// The surface must hold a value when startAtSurface is set, as it is read unchecked. pairSquares
// needs an entry for each neighbouring pair of the mean, since the noise indexes both alike.
FinishedLine finishLine(const MeasuredLine& line, Background background, std::optional<double> surface,
                        bool startAtSurface) {
  checkLine(line);
  FinishedLine out;
  const int32_t peak = brightest(line.mean);
  const Run core = halfMaximumCore(line.mean, peak);
  const Tails tails = tailsOrRefuse(line, core);
  if (background == Background::Tails) out.background = tailBackground(line.mean, tails);
  // Set after tailBackground, whose result replaces the whole struct. With another method nothing
  // is measured here and the value subtracted below is the struct's default.
  out.background.method = background;
  out.background.tailSamples = tailSamples(tails);
  out.noise = tailNoise(line, tails);

  std::vector<double> above(line.mean);
  for (double& v : above) v -= out.background.value;
  const double height = above[static_cast<std::size_t>(peak)];
  checkMode(line, height, out.noise);
  // For a height of 200 and noise of 0.3 the threshold is 2, from the fraction; with noise of 1 it
  // is 5, from the noise. After checkMode the peak always lies above it.
  const double threshold = std::max(EXTENT_FRACTION * height, EXTENT_SNR * out.noise.averaged);
  const Run extent = modeExtent(line, above, peak, threshold, startAtSurface);
  out.mode = {peak, height, core.first, core.last, threshold, extent.first, extent.last};

  const Crop crop = startAtSurface ? cropFromSurface(line, extent, peak, *surface)
                                   : cropAndBin(extent, static_cast<int32_t>(line.mean.size()));
  out.samples = binned(above, crop, out.background.negativesClipped);
  out.positions = positionsOf(line, crop, surface);
  out.positions.surfaceGuide = startAtSurface;
  return out;
}

}  // namespace wgindex::prepare
