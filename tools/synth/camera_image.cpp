#include "tools/synth/camera_image.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "tools/common/interruption.hpp"
#include "tools/guide/index_profile.hpp"
#include "tools/guide/mode_sampling.hpp"
#include "tools/prepare/prepare_line.hpp"
#include "tools/synth/frame_truth.hpp"
#include "tools/synth/image_file.hpp"
#include "tools/synth/run_files.hpp"

namespace wgindex::synth {
namespace {

// Defaults as shares of the file's range: a dark level a camera shows with
// its lens capped, a mode exposed well clear of saturation. The dark level is
// raised to DARK_NOISE_LEVELS noise levels where the noise is larger, so that
// hardly a pixel of the background is held at 0 (3e-7 of them), as a
// camera's offset keeps its noise off the bottom of the range.
constexpr double DEFAULT_DARK_SHARE = 0.02;
constexpr double DEFAULT_PEAK_SHARE = 0.6;
constexpr double DARK_NOISE_LEVELS = 5.0;

// Mixed into the seed for the hot pixels' engine, apart from the noise's.
constexpr uint64_t HOT_PIXEL_STREAM = 0x9e3779b97f4a7c15ULL;

// The variance of rounding to whole counts.
constexpr double QUANTISATION_VARIANCE = 1.0 / 12.0;

// The mode across the guide at every pixel, as the light falls on them.
struct ModeLine {
  std::vector<double> x;          // um, pixel k
  std::vector<double> index;      // n(x)
  std::vector<double> intensity;  // brightest pixel 1; the pixel's mean with --integrate
  double neff = 0.0;
  int guidedModes = 0;
  double peakX = 0.0;  // the intensity maximum, between pixels
  guide::SampledMode mode;
  double scale = 1.0;  // of the mode's intensity to `intensity`
};

// The fine solution of the solver spans the guide and the mode's decay
// beyond it; outside it the field is below e^-36 of its peak.
double fieldAt(const guide::SampledMode& mode, double x) {
  const double first = static_cast<double>(mode.firstNode) * mode.step;
  const double last = first + static_cast<double>(mode.field.size() - 1) * mode.step;
  return x < first || x > last ? 0.0 : mode.fieldAt(x);
}

// The largest |field| on the fine grid, refined by the parabola through it
// and its neighbours.
double peakPosition(const guide::SampledMode& mode) {
  const auto& f = mode.field;
  std::size_t j = 0;
  for (std::size_t k = 1; k < f.size(); ++k) {
    if (std::abs(f[k]) > std::abs(f[j])) j = k;
  }
  double shift = 0.0;
  if (j > 0 && j + 1 < f.size()) {
    const double a = std::abs(f[j - 1]), b = std::abs(f[j]), c = std::abs(f[j + 1]);
    const double curvature = a - 2.0 * b + c;
    if (curvature < 0.0) shift = 0.5 * (a - c) / curvature;
  }
  return (static_cast<double>(mode.firstNode) + static_cast<double>(j) + shift) * mode.step;
}

// Gauss-Legendre's 8 points and weights on a pixel's width, [-1/2, 1/2]:
// exact for a polynomial of degree 15 across it.
constexpr std::array<double, 4> GAUSS_NODES = {0.0917173212478249, 0.2627662049581645, 0.3983332387068134,
                                               0.4801449282487681};
constexpr std::array<double, 4> GAUSS_WEIGHTS = {0.1813418916891810, 0.1568533229389437, 0.1111905172266872,
                                                 0.0506142681451881};

// The mean of f over [-1/2, 1/2].
template <class F>
double pixelMean(const F& f) {
  double sum = 0.0;
  for (std::size_t i = 0; i < GAUSS_NODES.size(); ++i) {
    sum += GAUSS_WEIGHTS[i] * (f(-GAUSS_NODES[i]) + f(GAUSS_NODES[i]));
  }
  return sum;
}

// How far a tilted stripe's lines reach beyond the frame across the guide, in
// pixels: the mode must be solved out to there.
double tiltReach(const CameraOptions& c) {
  return std::abs(std::tan(c.tiltDeg * std::numbers::pi / 180.0)) * 0.5 * c.lines + 1.0;
}

ModeLine modeLine(const SynthOptions& o) {
  const CameraOptions& c = *o.camera;
  const double lastX = c.firstX + (o.npts - 1) * o.dx;
  if (!(lastX > 0.0)) throw UsageError("the frame lies wholly at x <= 0: move it with --first-x");
  // The values as a run on the prepared line reads them.
  const auto lambda = static_cast<float>(o.lambda);
  const auto nSub = static_cast<float>(o.nSub);
  const guide::IndexProfile profile = guide::gaussianProfile({nSub, o.dn, o.width, o.centre, o.surface});
  // The solver's stretch reaches over every sample position i * dx up to one
  // beyond the frame's last pixel (and the reach of a tilted stripe).
  const double reach = c.tiltDeg == 0.0 ? 0.0 : tiltReach(c) * o.dx;
  const int samples = static_cast<int>(std::ceil((lastX + reach) / o.dx)) + 1;
  guide::SamplingRequest request{lambda, o.dx, samples, o.mode, 0};
  request.listGuidedModes = false;
  ModeLine line;
  line.mode = guide::sampleGuidedMode(profile, request);
  line.neff = line.mode.neff;
  line.guidedModes = line.mode.guidedCount;
  line.peakX = peakPosition(line.mode);
  for (int32_t k = 0; k < o.npts; ++k) {
    const double x = c.firstX + k * o.dx;
    line.x.push_back(x);
    line.index.push_back(profile.index(x));
    if (c.integrate) {
      line.intensity.push_back(pixelMean([&](double u) {
        const double e = fieldAt(line.mode, x + u * o.dx);
        return e * e;
      }));
    } else {
      const double e = fieldAt(line.mode, x);
      line.intensity.push_back(e * e);
    }
  }
  const double brightest = *std::max_element(line.intensity.begin(), line.intensity.end());
  if (!(brightest > 0.0)) throw UsageError("the mode has no light on the frame: move it with --first-x or --centre");
  for (double& v : line.intensity) v /= brightest;
  line.scale = 1.0 / brightest;
  return line;
}

struct Levels {
  double dark = 0.0;
  double peak = 0.0;
  double saturation = 0.0;
  double noise = 0.0;     // counts: the read noise
  double shotGain = 0.0;  // counts: variance per count of light
  double slope = 0.0;     // of the background, counts per pixel across the guide
};

Levels levelsOf(const SynthOptions& o) {
  const CameraOptions& c = *o.camera;
  Levels l;
  l.peak = c.peak.value_or(std::round(DEFAULT_PEAK_SHARE * c.top()));
  l.saturation = c.saturation.value_or(c.top());
  l.noise = o.noise * l.peak;
  l.dark = c.dark.value_or(std::round(std::max(DEFAULT_DARK_SHARE * c.top(), DARK_NOISE_LEVELS * l.noise)));
  l.shotGain = c.shot * c.shot * l.peak;
  if (o.npts > 1) l.slope = c.gradient * l.peak / (o.npts - 1);
  return l;
}

// The dark level and the gradient at pixel k across the guide, level at the
// frame's middle.
double backgroundAt(const SynthOptions& o, const Levels& l, int32_t k) {
  return l.dark + l.slope * (k - 0.5 * (o.npts - 1));
}

// The noise's standard deviation over light S.
double sigmaAt(const Levels& l, double light) {
  return l.shotGain == 0.0 ? l.noise : std::sqrt(l.noise * l.noise + l.shotGain * light);
}

// The brightness along the guide at line t of L.
double envelopeAt(const CameraOptions& c, int32_t t) {
  if (c.lines < 2) return 1.0;
  const double half = 0.5 * (c.lines - 1);
  const double u = (t - half) / half;
  return 1.0 - c.envelope * u * u;
}

// The stripe's axis: through line `line` at pixel `pixel` across the guide
// (the mode's peak), at the tilt's angle to the frame's lines.
struct Axis {
  double pixel = 0.0;
  double line = 0.0;
  double cosine = 1.0;
  double sine = 0.0;
};

Axis axisOf(const SynthOptions& o, const ModeLine& line) {
  const CameraOptions& c = *o.camera;
  const double angle = c.tiltDeg * std::numbers::pi / 180.0;
  return {(line.peakX - c.firstX) / o.dx, 0.5 * (c.lines - 1), std::cos(angle), std::sin(angle)};
}

// The noiseless light above the background at pixel `across` of line
// `along`, in counts. A tilted stripe's pixel sees the mode at its distance
// from the axis, p pixels, and the envelope at its place along the axis, q
// lines: (p, q) is (across, along) turned by the angle about the axis's
// pivot. An integrating pixel takes the mean over its square.
class StripeLight {
 public:
  StripeLight(const SynthOptions& o, const ModeLine& line, const Levels& l)
      : o_(o), c_(*o.camera), line_(line), peak_(l.peak), axis_(axisOf(o, line)) {}

  double at(int32_t across, int32_t along) const {
    if (c_.tiltDeg == 0.0) return peak_ * envelopeAt(c_, along) * line_.intensity[static_cast<std::size_t>(across)];
    const double a = across - axis_.pixel, t = along - axis_.line;
    const double mode = c_.integrate ? pixelMean([&](double u) {
      return pixelMean([&](double v) { return modeAt(a + u, t + v); });
    })
                                     : modeAt(a, t);
    return peak_ * envelopeAlong(a * axis_.sine + t * axis_.cosine) * mode;
  }

 private:
  double modeAt(double a, double t) const {
    const double p = a * axis_.cosine - t * axis_.sine;
    const double e = fieldAt(line_.mode, c_.firstX + (axis_.pixel + p) * o_.dx);
    return e * e * line_.scale;
  }

  double envelopeAlong(double q) const {
    if (c_.lines < 2) return 1.0;
    const double u = q / axis_.line;
    return 1.0 - c_.envelope * u * u;
  }

  const SynthOptions& o_;
  const CameraOptions& c_;
  const ModeLine& line_;
  double peak_;
  Axis axis_;
};

// The hot pixels, drawn from an engine of their own so that the other pixels
// keep the noise of the same seed without them: distinct places outside
// --hot-clear, the first --hot-top at the saturation level, the rest at a
// level uniformly between a tenth of the peak above the dark level and it.
std::vector<HotPixel> hotPixels(const SynthOptions& o, const Levels& l) {
  const CameraOptions& c = *o.camera;
  std::vector<int32_t> open;
  for (int32_t k = 0; k < o.npts; ++k) {
    if (hotPixelMayFall(c, c.firstX + k * o.dx)) open.push_back(k);
  }
  std::mt19937_64 engine(o.seed ^ HOT_PIXEL_STREAM);
  std::vector<HotPixel> hot;
  std::set<std::pair<int32_t, int32_t>> taken;
  const double low = std::min(l.dark + 0.1 * l.peak, l.saturation);
  while (static_cast<int32_t>(hot.size()) < c.hotPixels) {
    const int32_t across = open[std::uniform_int_distribution<std::size_t>(0, open.size() - 1)(engine)];
    const int32_t along = std::uniform_int_distribution<int32_t>(0, c.lines - 1)(engine);
    const double level = std::round(std::uniform_real_distribution<double>(low, l.saturation)(engine));
    if (!taken.insert({across, along}).second) continue;
    hot.push_back({across, along, static_cast<int32_t>(hot.size()) < c.hotAtTop ? l.saturation : level});
  }
  return hot;
}

struct FrameCounts {
  int64_t saturated = 0;
  int64_t atZero = 0;
};

// Row by row: a horizontal stripe's row y is pixel y across the guide, with
// the lines along it; a vertical stripe's row y is line y.
FrameCounts writeFrame(const SynthOptions& o, const StripeLight& light, const Levels& l,
                       const std::vector<HotPixel>& hot, const std::filesystem::path& file) {
  const CameraOptions& c = *o.camera;
  const int32_t width = c.vertical ? o.npts : c.lines;
  const int32_t height = c.vertical ? c.lines : o.npts;
  const auto writer = openGrayImage(file, width, height, c.bits, c.format);
  std::map<std::pair<int32_t, int32_t>, double> hotLevel;
  for (const HotPixel& h : hot) hotLevel[{h.across, h.along}] = h.level;
  std::mt19937_64 engine(o.seed);
  std::normal_distribution<double> gaussian(0.0, 1.0);
  std::vector<uint16_t> row(static_cast<std::size_t>(width));
  FrameCounts counts;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const int32_t across = c.vertical ? x : y;
      const int32_t along = c.vertical ? y : x;
      const double s = light.at(across, along);
      double value = std::round(backgroundAt(o, l, across) + s + sigmaAt(l, s) * gaussian(engine));
      if (const auto h = hotLevel.find({across, along}); h != hotLevel.end()) value = h->second;
      if (value >= l.saturation) ++counts.saturated;
      if (value <= 0.0) ++counts.atZero;
      row[static_cast<std::size_t>(x)] = static_cast<uint16_t>(std::clamp(value, 0.0, l.saturation));
    }
    writer->writeRow(row);
    // A signal waits while the frame is written: it ends a long one here,
    // and the unfinished file is removed.
    tools::throwIfInterrupted();
  }
  writer->finish();
  return counts;
}

std::string truthText(const SynthOptions& o, const std::string& commandLine, const ModeLine& line, const Levels& l,
                      const FrameCounts& counts) {
  const CameraOptions& c = *o.camera;
  std::ostringstream t;
  t << "# Truth of a synthetic camera image of a guided mode\n";
  t << "command " << commandLine << "\n";
  t << "image " << c.file.string() << "\n";
  t << "format " << (c.format == ImageFormat::Tiff ? "tiff" : "png") << "\n";
  t << "bits " << c.bits << "\n";
  t << "width_pixels " << (c.vertical ? o.npts : c.lines) << "\n";
  t << "height_pixels " << (c.vertical ? c.lines : o.npts) << "\n";
  t << "across_guide " << (c.vertical ? "columns" : "rows")
    << "\n";
  t << "geometry " << (o.surface ? "surface" : "buried") << "\n";
  t << "lambda_um " << realText(static_cast<float>(o.lambda)) << "\n";
  t << "n_sub " << realText(static_cast<float>(o.nSub)) << "\n";
  t << "dn " << realText(o.dn) << "\n";
  t << "width_um " << realText(o.width) << "\n";
  t << "centre_um " << realText(o.centre) << "\n";
  t << "mode " << o.mode << "\n";
  t << "guided_modes " << line.guidedModes << "\n";
  t << "neff " << realText(line.neff) << "\n";
  t << "pixel_pitch_um " << realText(o.dx) << "\n";
  t << "first_pixel_x_um " << realText(c.firstX) << "\n";
  t << "mode_peak_pixel " << realText((line.peakX - c.firstX) / o.dx) << "\n";
  t << "mode_peak_x_um " << realText(line.peakX) << "\n";
  t << "dark_counts " << realText(l.dark) << "\n";
  t << "peak_counts " << realText(l.peak) << "\n";
  t << "noise " << realText(o.noise) << "\n";
  t << "noise_counts " << realText(l.noise) << "\n";
  t << "saturation_counts " << realText(l.saturation) << "\n";
  t << "saturated_pixels " << counts.saturated << "\n";
  t << "pixels_at_zero " << counts.atZero << "\n";
  t << "envelope " << realText(c.envelope) << "\n";
  t << "lines " << c.lines << "\n";
  t << "seed " << o.seed << "\n";
  t << "# One row per pixel k across the guide (row k of a horizontal stripe, column k of a vertical\n"
       "# one): its x = first_pixel_x_um + k * pixel_pitch_um, the index n(x), and the light above the\n"
       "# dark level without noise, in counts, where the envelope is 1.\n";
  t << "# k x_um n light_counts\n";
  for (std::size_t k = 0; k < line.x.size(); ++k) {
    t << k << " " << realText(line.x[k]) << " " << realText(line.index[k]) << " "
      << realText(l.peak * line.intensity[k]) << "\n";
  }
  return t.str();
}

// What a camera adds, as frame_truth.hpp lays it out. The averaged sigmas
// are those of the band of wgindex-prepare's default size centred on the
// truth line, averaged along the stripe: at pixel k the light of line t is
// the truth line's scaled by the envelope's ratio there.
FrameTruth frameTruth(const SynthOptions& o, const ModeLine& line, const Levels& l, const StripeLight& light,
                      std::vector<HotPixel> hot) {
  const CameraOptions& c = *o.camera;
  const Axis axis = axisOf(o, line);
  FrameTruth t;
  t.tiltDeg = c.tiltDeg;
  t.axisPixel = axis.pixel;
  t.axisLine = axis.line;
  t.axisShiftPerLine = axis.sine / axis.cosine;
  t.truthLine = (c.lines - 1) / 2;
  t.bandLines = std::min(prepare::DEFAULT_BAND_LINES, c.lines);
  t.bandFirstLine = std::max(0, t.truthLine - (t.bandLines - 1) / 2);
  t.bandLastLine = std::min(c.lines - 1, t.bandFirstLine + t.bandLines - 1);
  t.bandFirstLine = t.bandLastLine - t.bandLines + 1;
  t.backgroundFirst = backgroundAt(o, l, 0);
  t.backgroundLast = backgroundAt(o, l, o.npts - 1);
  t.readNoise = l.noise;
  t.shotGain = l.shotGain;
  t.quantisation = QUANTISATION_VARIANCE;
  t.integrated = c.integrate;
  t.cameraBits = c.cameraBits.value_or(0);
  t.rangeTop = c.top();
  t.hotPixelsAtTop = std::min(c.hotAtTop, c.hotPixels);
  t.hot = std::move(hot);
  double envelopeSum = 0.0;
  for (int32_t along = t.bandFirstLine; along <= t.bandLastLine; ++along) envelopeSum += envelopeAt(c, along);
  const double envelopeShare = envelopeSum / t.bandLines / envelopeAt(c, t.truthLine);
  const double floor = l.noise * l.noise + QUANTISATION_VARIANCE;
  const auto oneLine = [&](double s) { return std::sqrt(floor + l.shotGain * s); };
  const auto averaged = [&](double s) { return std::sqrt((floor + l.shotGain * s * envelopeShare) / t.bandLines); };
  for (int32_t k = 0; k < o.npts; ++k) {
    const double s = light.at(k, t.truthLine);
    t.pixels.push_back({k, backgroundAt(o, l, k), s, oneLine(s), averaged(s)});
    t.peakLight = std::max(t.peakLight, s);
  }
  t.sigmaTailOneLine = oneLine(0.0);
  t.sigmaPeakOneLine = oneLine(t.peakLight);
  t.sigmaTailAverage = averaged(0.0);
  t.sigmaPeakAverage = averaged(t.peakLight);
  return t;
}

}  // namespace

std::string makeCameraImage(const SynthOptions& o, const std::string& commandLine) {
  const ModeLine line = modeLine(o);
  const Levels levels = levelsOf(o);
  const StripeLight light(o, line, levels);
  std::vector<HotPixel> hot = hotPixels(o, levels);
  std::filesystem::create_directories(o.directory);
  const std::filesystem::path image = o.directory / o.camera->file;
  const FrameCounts counts = writeFrame(o, light, levels, hot, image);
  writeRunFile(o.directory / "truth.txt", truthText(o, commandLine, line, levels, counts));
  if (o.camera->frameTruth) {
    writeRunFile(o.directory / "frame_truth.txt", frameTruthText(frameTruth(o, line, levels, light, std::move(hot))));
  }
  std::ostringstream s;
  s << "wrote " << image.string() << ": " << o.camera->bits << "-bit " << (o.camera->vertical ? "vertical" : "horizontal")
    << " stripe of a " << (o.surface ? "surface" : "buried") << " guide's mode, neff " << realText(line.neff) << ", "
    << o.npts << " pixels of " << o.dx << " um across and " << o.camera->lines << " along; peak at pixel "
    << realText((line.peakX - o.camera->firstX) / o.dx) << ", " << counts.saturated << " saturated pixels\n";
  return s.str();
}

}  // namespace wgindex::synth
