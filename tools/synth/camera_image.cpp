#include "tools/synth/camera_image.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <sstream>
#include <vector>

#include "tools/common/interruption.hpp"
#include "tools/guide/index_profile.hpp"
#include "tools/guide/mode_sampling.hpp"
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

// The mode across the guide at every pixel, as the light falls on them.
struct ModeLine {
  std::vector<double> x;          // um, pixel k
  std::vector<double> index;      // n(x)
  std::vector<double> intensity;  // brightest pixel 1
  double neff = 0.0;
  int guidedModes = 0;
  double peakX = 0.0;  // the intensity maximum, between pixels
  double secondNeff = 0.0;  // of the mode mixed in, when one is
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

// A mode's power, the integral of its intensity over the fine solution.
double power(const guide::SampledMode& mode) {
  double sum = 0.0;
  for (double e : mode.field) sum += e * e;
  return sum * mode.step;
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
  // beyond the frame's last pixel.
  const int samples = static_cast<int>(std::ceil(lastX / o.dx)) + 1;
  guide::SamplingRequest request{lambda, o.dx, samples, o.mode, 0};
  request.listGuidedModes = false;
  const guide::SampledMode mode = guide::sampleGuidedMode(profile, request);
  ModeLine line;
  line.neff = mode.neff;
  line.guidedModes = mode.guidedCount;
  std::optional<guide::SampledMode> second;
  if (c.modeMix > 0.0) {
    request.order = o.mode + 1;
    second = guide::sampleGuidedMode(profile, request);
    line.secondNeff = second->neff;
  }
  for (int32_t k = 0; k < o.npts; ++k) {
    const double x = c.firstX + k * o.dx;
    const double e = fieldAt(mode, x);
    line.x.push_back(x);
    line.index.push_back(profile.index(x));
    if (second) {
      const double e2 = fieldAt(*second, x);
      line.intensity.push_back((1.0 - c.modeMix) * e * e / power(mode) + c.modeMix * e2 * e2 / power(*second));
    } else {
      line.intensity.push_back(e * e);
    }
  }
  line.peakX = second ? line.x[static_cast<std::size_t>(std::max_element(line.intensity.begin(), line.intensity.end()) -
                                                       line.intensity.begin())]
                      : peakPosition(mode);
  const double brightest = *std::max_element(line.intensity.begin(), line.intensity.end());
  if (!(brightest > 0.0)) throw UsageError("the mode has no light on the frame: move it with --first-x or --centre");
  for (double& v : line.intensity) v /= brightest;
  return line;
}

struct Levels {
  double dark = 0.0;
  double peak = 0.0;
  double saturation = 0.0;
  double noise = 0.0;  // counts
};

Levels levelsOf(const SynthOptions& o) {
  const CameraOptions& c = *o.camera;
  Levels l;
  l.peak = c.peak.value_or(std::round(DEFAULT_PEAK_SHARE * c.top()));
  l.saturation = c.saturation.value_or(c.top());
  l.noise = o.noise * l.peak;
  l.dark = c.dark.value_or(std::round(std::max(DEFAULT_DARK_SHARE * c.top(), DARK_NOISE_LEVELS * l.noise)));
  return l;
}

// The brightness along the guide at line t of L.
double envelopeAt(const CameraOptions& c, int32_t t) {
  if (c.lines < 2) return 1.0;
  const double half = 0.5 * (c.lines - 1);
  const double u = (t - half) / half;
  return 1.0 - c.envelope * u * u;
}

struct FrameCounts {
  int64_t saturated = 0;
  int64_t atZero = 0;
};

// Row by row: a horizontal stripe's row y is pixel y across the guide, with
// the lines along it; a vertical stripe's row y is line y.
FrameCounts writeFrame(const SynthOptions& o, const ModeLine& line, const Levels& l,
                       const std::filesystem::path& file) {
  const CameraOptions& c = *o.camera;
  const int32_t width = c.vertical ? o.npts : c.lines;
  const int32_t height = c.vertical ? c.lines : o.npts;
  const auto writer = openGrayImage(file, width, height, c.bits, c.format);
  std::mt19937_64 engine(o.seed);
  std::normal_distribution<double> gaussian(0.0, 1.0);
  std::vector<uint16_t> row(static_cast<std::size_t>(width));
  FrameCounts counts;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const int32_t across = c.vertical ? x : y;
      const int32_t along = c.vertical ? y : x;
      const double light = l.peak * envelopeAt(c, along) * line.intensity[static_cast<std::size_t>(across)];
      const double value = std::round(l.dark + light + l.noise * gaussian(engine));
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
  if (c.modeMix > 0.0) {
    t << "mode_mix " << realText(c.modeMix) << "\n";
    t << "second_mode " << o.mode + 1 << "\n";
    t << "second_neff " << realText(line.secondNeff) << "\n";
  }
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

}  // namespace

std::string makeCameraImage(const SynthOptions& o, const std::string& commandLine) {
  const ModeLine line = modeLine(o);
  const Levels levels = levelsOf(o);
  std::filesystem::create_directories(o.directory);
  const std::filesystem::path image = o.directory / o.camera->file;
  const FrameCounts counts = writeFrame(o, line, levels, image);
  writeRunFile(o.directory / "truth.txt", truthText(o, commandLine, line, levels, counts));
  std::ostringstream s;
  s << "wrote " << image.string() << ": " << o.camera->bits << "-bit " << (o.camera->vertical ? "vertical" : "horizontal")
    << " stripe of a " << (o.surface ? "surface" : "buried") << " guide's mode, neff " << realText(line.neff) << ", "
    << o.npts << " pixels of " << o.dx << " um across and " << o.camera->lines << " along; peak at pixel "
    << realText((line.peakX - o.camera->firstX) / o.dx) << ", " << counts.saturated << " saturated pixels\n";
  return s.str();
}

}  // namespace wgindex::synth
