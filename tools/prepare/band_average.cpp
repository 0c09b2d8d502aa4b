/*
 * Turns the band into one line by carrying two things through each stage: a mask of what each
 * pixel may be used for, and one shift per line. averageBand measures the slope, makes the shifts
 * from it and trims to the samples that all lines reach; shifted() then resamples values and mask
 * together into Lines, and the fitting works on those trimmed indices. A Fit holds reference,
 * signal, scales, clip flags and noise model, and each round reads what the one before left in it,
 * so the order of the steps matters. Lines is never overwritten by the clipping: averagedValue
 * puts in the fitted value as it is asked for, for the mean and the pair squares alike.
 */
#include "tools/prepare/band_average.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "tools/prepare/band_tilt.hpp"
#include "tools/prepare/mode_line.hpp"
#include "tools/prepare/robust_statistics.hpp"
#include "tools/prepare/tail_background.hpp"

namespace wgindex::prepare {
namespace {

// What a pixel of the band, or of the lines as shifted, may be used for.
enum PixelUse : uint8_t {
  // The numeric order counts: shifted() gives a sample the largest use among the pixels it is
  // interpolated from, so LeftOut must outrank SaturatedKept, and that Usable.
  Usable = 0,
  SaturatedKept = 1,  // averaged and clipped, but no measure of noise or scale
  LeftOut = 2,        // a saturated pixel's: replaced, never clipped
};

// Default stream formatting keeps six significant digits and drops trailing zeros: 2.5 reads
// "2.5", and 3.14159265 reads "3.14159".
std::string shown(double v) {
  std::ostringstream text;
  text << v;
  return text.str();
}

std::size_t at(int32_t j, int32_t k, int32_t samples) {
  return static_cast<std::size_t>(j) * static_cast<std::size_t>(samples) + static_cast<std::size_t>(k);
}

std::vector<uint8_t> rawUses(const BandPixels& band, const BandAveraging& how) {
  std::vector<uint8_t> uses(band.values.size(), Usable);
  for (const int64_t i : band.saturated) uses[static_cast<std::size_t>(i)] = LeftOut;
  // Runs after the loop over the saturated pixels, so that a pixel in both lists ends as
  // SaturatedKept; the other order would leave it out after all.
  for (const int64_t i : how.keepSaturated) uses[static_cast<std::size_t>(i)] = SaturatedKept;
  return uses;
}

// The median at each sample of lines first ... last, of their unsaturated
// pixels where there are any.
std::vector<double> bandProfile(const BandPixels& band, const std::vector<uint8_t>& uses, int32_t first, int32_t last) {
  std::vector<double> profile(static_cast<std::size_t>(band.samples));
  std::vector<double> column;
  for (int32_t k = 0; k < band.samples; ++k) {
    column.clear();
    for (int32_t j = first; j <= last; ++j) {
      if (uses[at(j, k, band.samples)] == Usable) column.push_back(band.values[at(j, k, band.samples)]);
    }
    // A sample saturated on all these lines would leave the median nothing to work on; its pixels
    // then stand in as they are, so that the profile has a value everywhere.
    if (column.empty()) {
      for (int32_t j = first; j <= last; ++j) column.push_back(band.values[at(j, k, band.samples)]);
    }
    profile[static_cast<std::size_t>(k)] = median(column);
  }
  return profile;
}

// The angle, and whether the lines follow it; throws beyond the limit. The
// regions are those of the band's middle MIN_TILT_LINES lines, which a
// steep stripe smears less than it does the whole band's.
std::optional<TiltMeasure> tiltOf(const BandPixels& band, const std::vector<uint8_t>& uses, const BandAveraging& how,
                                  AveragedBand& out) {
  const int32_t first = std::max(0, (band.lines - MIN_TILT_LINES) / 2);
  const int32_t last = std::min(band.lines - 1, first + MIN_TILT_LINES - 1);
  const LineRegions regions = lineRegions(bandProfile(band, uses, first, last));
  // Leaves out.tilt empty, as nothing was measured. A tilt that is measured but too small to
  // follow is still reported there, with `corrected` false.
  if (regions.tails.samples() < MIN_TAIL_SAMPLES) return std::nullopt;
  const std::optional<TiltMeasure> m = measureTilt(band, regions);
  if (!m) return m;
  const bool significant = std::fabs(m->slope) > TILT_SIGNIFICANCE * m->slopeSigma;
  // The stripe's drift from the first line to the last: over 51 lines a slope of 0.004 samples per
  // line gives 0.2 and counts, one of 0.001 gives 0.05 and does not.
  const bool moves = std::fabs(m->slope) * (band.lines - 1) >= MIN_TILT_SPAN;
  out.tilt = TiltFacts{m->angleDeg, m->sigmaDeg, how.followTilt && significant && moves, TILT_LIMIT_DEG, m->linesUsed};
  // An angle beyond the limit that is not significant does not throw: its error is too large to
  // believe it, and the lines are then averaged unshifted.
  if (how.followTilt && significant && std::fabs(m->angleDeg) > TILT_LIMIT_DEG) {
    throw InputError(how.source.string() + ": the stripe lies at " + shown(m->angleDeg) + " degrees (+- " +
                     shown(m->sigmaDeg) + ") to the band's lines, beyond the " + shown(TILT_LIMIT_DEG) +
                     " degrees up to which lines shifted along themselves stand for a cut across the stripe (" +
                     TILT_LIMIT_REASON +
                     "); turn the camera or the frame so that the stripe runs along the rows or the columns, or give "
                     "--no-tilt-correction to average the lines as they are");
  }
  if (!how.followTilt && significant && moves) {
    out.warnings.push_back("the stripe lies at " + shown(m->angleDeg) + " degrees (+- " + shown(m->sigmaDeg) +
                           ") to the band's lines, which are averaged unshifted as asked: the mode is blurred over " +
                           shown(std::fabs(m->slope) * (band.lines - 1)) + " samples");
  }
  if (!out.tilt->corrected) return std::nullopt;
  // The cosine of atan t without the detour through the angle: a slope of 0.5 gives 1 /
  // sqrt(1.25), about 0.894.
  out.tiltCosine = 1.0 / std::sqrt(1.0 + m->slope * m->slope);
  return m;
}

// Both ends are included, so `last` below `first`, as in the defaults, means no samples.
struct Trim {
  int32_t first = 0, last = -1;
};

// The samples k of the band's middle at which every line, shifted, reads
// within the frame.
Trim commonSamples(const std::vector<LineShift>& shifts, int32_t samples) {
  Trim t{0, samples - 1};
  for (const LineShift& s : shifts) {
    // Sample k of a line reads source samples k + whole + firstTap ... k + whole + lastTap, and
    // both ends must lie in the frame. With 100 samples, whole = 3 and taps -1 ... 2, k may run
    // from -2, held at 0, to 94. The lines' ranges are intersected, so the result can come out
    // empty; averageBand tests for that before it sizes anything by it.
    t.first = std::max(t.first, -(s.whole + s.firstTap()));
    t.last = std::min(t.last, samples - 1 - s.whole - s.lastTap());
  }
  return t;
}

// Sample k counts from the trimmed start here: it is sample k + trim.first of the band's middle.
struct Lines {
  int32_t lines = 0, samples = 0;
  std::vector<float> values;  // [j * samples + k]
  std::vector<uint8_t> uses;
  float value(int32_t j, int32_t k) const { return values[at(j, k, samples)]; }
  uint8_t use(int32_t j, int32_t k) const { return uses[at(j, k, samples)]; }
};

// The band's lines as shifted and trimmed. A left-out pixel is read as the
// profile there, and every sample it enters is marked as it is.
Lines shifted(const BandPixels& band, const std::vector<uint8_t>& uses, const std::vector<double>& profile,
              const std::vector<LineShift>& shifts, const Trim& trim) {
  Lines out{band.lines, trim.last - trim.first + 1, {}, {}};
  out.values.resize(at(out.lines, 0, out.samples));
  out.uses.assign(out.values.size(), Usable);
  std::vector<double> line(static_cast<std::size_t>(band.samples));
  for (int32_t j = 0; j < band.lines; ++j) {
    for (int32_t k = 0; k < band.samples; ++k) {
      // The replacement comes before the interpolation, as a saturated value would otherwise
      // spread through the taps into its neighbours. SaturatedKept pixels go in as measured.
      const bool leftOut = uses[at(j, k, band.samples)] == LeftOut;
      line[static_cast<std::size_t>(k)] = leftOut ? profile[static_cast<std::size_t>(k)] : band.values[at(j, k, band.samples)];
    }
    const LineShift& s = shifts[static_cast<std::size_t>(j)];
    for (int32_t k = 0; k < out.samples; ++k) {
      out.values[at(j, k, out.samples)] = static_cast<float>(shiftedValue(line, s, k + trim.first));
      for (int32_t m = s.firstTap(); m <= s.lastTap(); ++m) {
        uint8_t& use = out.uses[at(j, k, out.samples)];
        // One marked pixel marks each sample whose taps touch it, whatever its weight there: with
        // taps -1 ... 2 that is up to four samples. The index stays within its row because
        // commonSamples trimmed k with the same taps.
        use = std::max(use, uses[at(j, k + trim.first + s.whole + m, band.samples)]);
      }
    }
  }
  return out;
}

// The defaults are the identity, so a line not yet fitted is taken as equal to the reference.
// firstRound and plainFit both rely on this.
struct LineScale {
  double offset = 0.0, scale = 1.0;
  double of(double reference) const { return offset + scale * reference; }
};

// Line j against the reference, by least squares over the samples `use` takes.
template <class Use>
LineScale fitScale(const Lines& lines, int32_t j, const std::vector<double>& reference, const Use& use) {
  double n = 0.0, sx = 0.0, sy = 0.0;
  for (int32_t k = 0; k < lines.samples; ++k) {
    if (!use(k)) continue;
    n += 1.0;
    sx += reference[static_cast<std::size_t>(k)];
    sy += lines.value(j, k);
  }
  // One sample cannot fix both an offset and a scale, so the line keeps the identity.
  if (n < 2.0) return {};
  const double mx = sx / n, my = sy / n;
  double sxx = 0.0, sxy = 0.0;
  for (int32_t k = 0; k < lines.samples; ++k) {
    if (!use(k)) continue;
    const double dx = reference[static_cast<std::size_t>(k)] - mx;
    sxx += dx * dx;
    sxy += dx * (lines.value(j, k) - my);
  }
  // A reference that is flat over the samples taken has sxx = 0 and says nothing of the scale; 1
  // is taken and only the offset is fitted. For a reference of 0, 1, 2 and values 1, 3, 5, sxx is
  // 2 and sxy is 4, which gives scale 2 and offset 3 - 2 * 1 = 1.
  const double scale = sxx > 0.0 ? sxy / sxx : 1.0;
  return {my - scale * mx, scale};
}

// The floor matters where the model's variance falls to zero or below: the bound then stays at 5 *
// sqrt(1/12), about 1.44 counts, instead of clipping nearly everything or taking the root of a
// negative number. A variance of 4 gives a bound of 10.
double clipBound(double variance) { return CLIP_SIGMAS * std::sqrt(std::max(variance, ROUNDING_VARIANCE)); }

// The band's state in one round of steps 4 to 6.
struct Fit {
  std::vector<double> reference;   // M, or the median in the first round
  std::vector<double> signal;      // of the reference above its background
  std::vector<LineScale> scales;
  std::vector<uint8_t> clipped;    // [j * samples + k]
  NoiseFit model;
};

// The tails must be numbered as the reference is, from the trimmed start. The signal can be
// slightly negative where the reference dips under the fitted background.
std::vector<double> signalOf(const std::vector<double>& reference, const LineTails& tails) {
  const BackgroundFit background = fitBackground(reference, tails, BackgroundShape::Line);
  std::vector<double> s(reference.size());
  for (std::size_t k = 0; k < s.size(); ++k) s[k] = reference[k] - background.at(static_cast<double>(k));
  return s;
}

// Both tests are needed, since clip() leaves the flag of a LeftOut sample at 0.
bool replaced(const Lines& lines, const Fit& fit, int32_t j, int32_t k) {
  return lines.use(j, k) == LeftOut || fit.clipped[at(j, k, lines.samples)] != 0;
}

// The value line j is averaged with at sample k.
double averagedValue(const Lines& lines, const Fit& fit, int32_t j, int32_t k) {
  if (!replaced(lines, fit, j, k)) return lines.value(j, k);
  return fit.scales[static_cast<std::size_t>(j)].of(fit.reference[static_cast<std::size_t>(k)]);
}

// The divisor is the full number of lines, because a replaced pixel still contributes its line's
// fitted value. Were it dropped instead, the mean would step at that sample whenever the line is
// dimmer or brighter than the rest. Lines of 10 and 12 with a hot 500 replaced by 11 give 11.
// Scales, flags and reference must belong together when this is called.
std::vector<double> clippedMean(const Lines& lines, const Fit& fit) {
  std::vector<double> mean(static_cast<std::size_t>(lines.samples), 0.0);
  for (int32_t j = 0; j < lines.lines; ++j) {
    for (int32_t k = 0; k < lines.samples; ++k) mean[static_cast<std::size_t>(k)] += averagedValue(lines, fit, j, k);
  }
  for (double& v : mean) v /= lines.lines;
  return mean;
}

// Differs from bandProfile in working on the shifted samples. A sample with no Usable line takes
// the median of what the lines hold there, which includes values interpolated from the profile.
std::vector<double> usableMedian(const Lines& lines) {
  std::vector<double> m(static_cast<std::size_t>(lines.samples));
  std::vector<double> column;
  for (int32_t k = 0; k < lines.samples; ++k) {
    column.clear();
    for (int32_t j = 0; j < lines.lines; ++j) {
      if (lines.use(j, k) == Usable) column.push_back(lines.value(j, k));
    }
    if (column.empty()) {
      for (int32_t j = 0; j < lines.lines; ++j) column.push_back(lines.value(j, k));
    }
    m[static_cast<std::size_t>(k)] = median(column);
  }
  return m;
}

// Each sample's spread about the median, which a hot pixel does not move.
std::vector<double> medianSpread(const Lines& lines, const std::vector<double>& reference,
                                 const std::vector<LineScale>& scales, const std::vector<double>& gains) {
  std::vector<double> spread(static_cast<std::size_t>(lines.samples));
  std::vector<double> residuals;
  for (int32_t k = 0; k < lines.samples; ++k) {
    residuals.clear();
    for (int32_t j = 0; j < lines.lines; ++j) {
      if (lines.use(j, k) != Usable) continue;
      const auto jj = static_cast<std::size_t>(j);
      // Dividing by the root of the gain brings lines that interpolation smoothed by different
      // amounts to the noise of one source pixel, so that they can share one spread: a residual of
      // 2 on a line of gain 0.25 counts as 4.
      residuals.push_back((lines.value(j, k) - scales[jj].of(reference[static_cast<std::size_t>(k)])) /
                          std::sqrt(gains[jj]));
    }
    spread[static_cast<std::size_t>(k)] = robustSigma(residuals);
  }
  return spread;
}

// The median absolute deviation estimates a normal sigma with 37 % of the
// efficiency of the root mean square.
constexpr double MAD_EFFICIENCY = 0.37;

// The first round: lines scaled to the median over the samples where they
// lie within the clip of its spread, and a model from that spread.
void firstRound(const Lines& lines, const std::vector<double>& gains, Fit& fit) {
  // Works in two passes. Against unscaled lines the spread also holds their differences in
  // brightness, so `rough` only chooses the samples that the scales are fitted on; the spread is
  // then taken again about the scaled lines, and that one feeds the model.
  const std::vector<LineScale> unscaled(static_cast<std::size_t>(lines.lines));
  const std::vector<double> rough = medianSpread(lines, fit.reference, unscaled, gains);
  fit.scales.assign(static_cast<std::size_t>(lines.lines), {});
  for (int32_t j = 0; j < lines.lines; ++j) {
    fit.scales[static_cast<std::size_t>(j)] = fitScale(lines, j, fit.reference, [&](int32_t k) {
      const auto kk = static_cast<std::size_t>(k);
      return lines.use(j, k) == Usable &&
             std::fabs(lines.value(j, k) - fit.reference[kk]) <= clipBound(rough[kk] * rough[kk]);
    });
  }
  const std::vector<double> spread = medianSpread(lines, fit.reference, fit.scales, gains);
  std::vector<NoisePoint> points;
  for (std::size_t k = 0; k < spread.size(); ++k) {
    // The third value stands for degrees of freedom: 51 lines give 0.37 * 50 = 18.5, while 3 lines
    // would give 0.74 and are raised to 1.
    points.push_back({fit.signal[k], spread[k] * spread[k], std::max(1.0, MAD_EFFICIENCY * (lines.lines - 1))});
  }
  fit.model = fitNoise(points);
}

// The kept lines' residuals at each sample as one variance estimate.
std::vector<NoisePoint> spreadPoints(const Lines& lines, const Fit& fit, const std::vector<double>& gains) {
  std::vector<NoisePoint> points;
  const double n = lines.lines;
  for (int32_t k = 0; k < lines.samples; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    double squares = 0.0, gain = 0.0, litGain = 0.0, kept = 0.0;
    for (int32_t j = 0; j < lines.lines; ++j) {
      if (lines.use(j, k) != Usable || fit.clipped[at(j, k, lines.samples)] != 0) continue;
      const auto jj = static_cast<std::size_t>(j);
      const double r = lines.value(j, k) - fit.scales[jj].of(fit.reference[kk]);
      squares += r * r;
      gain += gains[jj];
      litGain += gains[jj] * fit.scales[jj].scale;
      kept += 1.0;
    }
    // Also keeps the divisions below away from a sample with no kept line, where `gain` is 0.
    if (kept < MIN_SPREAD_LINES) continue;
    // The mean holds each line with weight 1 / n: the residuals' squares
    // sum to (1 - 2 / n + kept / n^2) of the lines' variances, and each
    // line's scale and offset take two of its samples' degrees of freedom.
    const double share = (1.0 - 2.0 / n + kept / (n * n)) * (1.0 - 2.0 / lines.samples);
    // For a variance that grows linearly with the signal, the sum over lines of gain * variance
    // equals the summed gain times the variance at this gain-weighted signal. Gains 1, 1, 0.5 with
    // scales 1, 0.9, 0.8 give 2.3 / 2.5 = 0.92, so a profile signal of 100 is entered as 92. With
    // 51 lines all kept, the first factor of `share` is 50/51, the familiar n - 1 correction.
    points.push_back({fit.signal[kk] * litGain / gain, squares / (share * gain), kept - 1.0});
  }
  return points;
}

// Starts from cleared flags each time, so a pixel clipped in one round returns if a better fit
// puts it within the bound. The model gives the variance of one source pixel at the line's own
// signal, and the gain turns it into that of the shifted sample, which is what the residual is
// measured on.
void clip(const Lines& lines, const std::vector<double>& gains, Fit& fit) {
  fit.clipped.assign(lines.values.size(), 0);
  for (int32_t j = 0; j < lines.lines; ++j) {
    const auto jj = static_cast<std::size_t>(j);
    for (int32_t k = 0; k < lines.samples; ++k) {
      if (lines.use(j, k) == LeftOut) continue;
      const auto kk = static_cast<std::size_t>(k);
      const double variance = gains[jj] * fit.model.at(fit.scales[jj].scale * fit.signal[kk]);
      const double r = lines.value(j, k) - fit.scales[jj].of(fit.reference[kk]);
      if (std::fabs(r) > clipBound(variance)) fit.clipped[at(j, k, lines.samples)] = 1;
    }
  }
}

// Steps 4 to 6 of the header, round after round.
Fit clippedFit(const Lines& lines, const std::vector<double>& gains) {
  Fit fit;
  fit.reference = usableMedian(lines);
  // Found once, on the median, and kept for all rounds; only the background through these tails is
  // fitted again as the reference changes.
  const LineTails tails = lineRegions(fit.reference).tails;
  fit.signal = signalOf(fit.reference, tails);
  firstRound(lines, gains, fit);
  clip(lines, gains, fit);
  // Starts at 1 because firstRound was the first: CLIP_ROUNDS = 3 leaves two passes here. The mean
  // must come first, while scales and flags still match the old reference; signal, scales and
  // model then follow from the new one, and clip() comes last since it needs all of them.
  for (int32_t round = 1; round < CLIP_ROUNDS; ++round) {
    fit.reference = clippedMean(lines, fit);
    fit.signal = signalOf(fit.reference, tails);
    for (int32_t j = 0; j < lines.lines; ++j) {
      fit.scales[static_cast<std::size_t>(j)] = fitScale(lines, j, fit.reference, [&](int32_t k) {
        return lines.use(j, k) == Usable && fit.clipped[at(j, k, lines.samples)] == 0;
      });
    }
    fit.model = fitNoise(spreadPoints(lines, fit, gains));
    clip(lines, gains, fit);
  }
  return fit;
}

void addPairSquares(const Lines& lines, const Fit& fit, const std::vector<LineShift>& shifts, AveragedBand& out) {
  out.pairSquares.assign(static_cast<std::size_t>(std::max(0, lines.samples - 1)), 0.0);
  double differences = 0.0, variances = 0.0;
  for (int32_t j = 0; j < lines.lines; ++j) {
    const LineShift& s = shifts[static_cast<std::size_t>(j)];
    const double share = differenceGain(s);
    differences += share;
    variances += binnedGain(s, 1);
    for (int32_t k = 0; k + 1 < lines.samples; ++k) {
      // Taken from the averaged values, so that a clipped hot pixel does not enter the two
      // differences it is part of.
      const double d = averagedValue(lines, fit, j, k + 1) - averagedValue(lines, fit, j, k);
      out.pairSquares[static_cast<std::size_t>(k)] += d * d / share;
    }
  }
  // The variance of a mean is the sum over its lines divided by n squared, above and below alike,
  // so n cancels. Difference gains of 1 and 0.4 over variance gains of 1 and 0.6 give 1.4 / 1.6 =
  // 0.875.
  out.differenceShare = differences / variances;
}

// One or two lines: their mean, nothing clipped.
Fit plainFit(const Lines& lines) {
  Fit fit;
  fit.scales.assign(static_cast<std::size_t>(lines.lines), {});
  fit.clipped.assign(lines.values.size(), 0);
  // Used just where a LeftOut sample is replaced: with the scales at the identity, it takes this
  // median. The signal and model keep their defaults, and averageBand does not pass that model on.
  fit.reference = usableMedian(lines);
  return fit;
}

}  // namespace

AveragedBand averageBand(const BandPixels& band, const BandAveraging& how) {
  AveragedBand out;
  const std::vector<uint8_t> uses = rawUses(band, how);
  const std::vector<double> profile = bandProfile(band, uses, 0, band.lines - 1);
  const std::optional<TiltMeasure> tilt = tiltOf(band, uses, how, out);
  const double middle = 0.5 * (band.lines - 1);
  for (int32_t j = 0; j < band.lines; ++j) out.shifts.push_back(lineShift(tilt ? tilt->slope * (j - middle) : 0.0));
  const Trim trim = commonSamples(out.shifts, band.samples);
  // Each side loses what the outermost line is shifted by: at slope 0.5 over 400 lines that is
  // nearly 100 samples a side, more than a frame of 150 samples can give.
  if (trim.last < trim.first) {
    throw InputError(how.source.string() + ": at the stripe's angle of " + shown(out.tilt->angleDeg) +
                     " degrees no sample lies within the frame on every line of the band; give a smaller --band");
  }
  out.firstSample = trim.first;
  const Lines lines = shifted(band, uses, profile, out.shifts, trim);

  std::vector<double> gains;
  for (const LineShift& s : out.shifts) gains.push_back(binnedGain(s, 1));
  const bool spread = band.lines >= MIN_SPREAD_LINES;
  const Fit fit = spread ? clippedFit(lines, gains) : plainFit(lines);
  // Taken once more, because the last clip() changed the flags after fit.reference was computed.
  out.mean = clippedMean(lines, fit);
  addPairSquares(lines, fit, out.shifts, out);
  for (const LineScale& s : fit.scales) out.scales.push_back(s.scale);
  out.averaging.method = spread ? "clipped mean" : "mean";
  // Counts samples of the shifted lines, not source pixels: a hot pixel on an interpolated line
  // can be clipped, and counted, at more than one sample.
  out.averaging.replacedPixels = std::count(fit.clipped.begin(), fit.clipped.end(), uint8_t{1});
  if (spread) {
    out.noise = fit.model;
    out.noiseLines = band.lines;
  }
  return out;
}

// The index is split by the band's own sample count, not the trimmed one. It must lie within the
// band, as neither it nor the line it gives is checked.
SampleRun reachOf(const AveragedBand& average, const BandPixels& band, int64_t index) {
  const auto j = static_cast<std::size_t>(index / band.samples);
  const auto p = static_cast<int32_t>(index % band.samples);
  const LineShift& s = average.shifts[j];
  const int32_t first = average.firstSample, last = first + static_cast<int32_t>(average.mean.size()) - 1;
  // Solves the reading in shifted() for k. Pixel 50 with whole = 3 and taps -1 ... 2 enters
  // samples 45 ... 48, so the last tap gives the lower end.
  const int32_t from = p - s.whole - s.lastTap(), to = p - s.whole - s.firstTap();
  // Without this test, a reach of 3 ... 6 against an average that starts at 10 would be cut to 10
  // ... 6.
  if (to < first || from > last) return {};
  return {std::max(from, first), std::min(to, last)};
}

}  // namespace wgindex::prepare
