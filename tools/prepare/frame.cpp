/*
 * Turns the stored samples of an image, and of a dark frame where one is given, into one
 * single-precision intensity per pixel, and settles the level at which a sample counts as
 * saturated. The constructor opens the files and checks them against each other before it sizes
 * the row buffers. For each row, reduce then folds the channels of either file, the dark
 * intensities are subtracted, and the brightest stored channel is found apart from that. Another
 * pass over the rows needs restart first.
 */
#include "tools/prepare/frame.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/prepare/source_kind.hpp"

namespace wgindex::prepare {
namespace {

// The cast drops the fraction, so that 4095.0 prints as 4095 and not as 4095.000000.
std::string wholeNumber(double v) { return std::to_string(static_cast<long long>(v)); }

bool isColour(Colour colour) { return colour != Colour::Gray && colour != Colour::GrayAlpha; }

void checkColour(const std::filesystem::path& file, const ImageLayout& layout, Luminance luminance) {
  if (isColour(layout.colour) && luminance == Luminance::Refuse) {
    throw InputError(file.string() + ": the image is not plain grayscale but " + colourName(layout.colour) +
                     "; give a grayscale image, or ask for its luminance (Rec. 709 or Rec. 601 weights)");
  }
}

// Refusing a table here lets the message speak of the dark frame; openImage would only say that
// the file is not an image.
SourceKind darkFrameKind(const PrepareOptions& options) {
  const SourceKind kind = detectSource(options.darkFrame);
  if (kind == SourceKind::Table) {
    throw InputError(options.darkFrame.string() + ": the dark frame must be an image (TIFF or PNG), not a table");
  }
  return kind;
}

std::string pagesName(int32_t pages) { return pages == 1 ? "one page" : std::to_string(pages) + " pages"; }

constexpr const char* DARK_FRAME_ADVICE = "; give a dark frame taken and saved as the image was";

void checkDarkSize(const std::filesystem::path& file, const ImageLayout& dark, const ImageLayout& image) {
  if (dark.width == image.width && dark.height == image.height) return;
  throw InputError(file.string() + ": the dark frame is " + std::to_string(dark.width) + " x " +
                   std::to_string(dark.height) + " pixels, the image " + std::to_string(image.width) + " x " +
                   std::to_string(image.height));
}

// A dark frame stored otherwise than the image was either taken with other
// camera settings or saved through another program: its counts do not
// measure the image's dark level.
void checkDarkSamples(const std::filesystem::path& file, const ImageLayout& dark, const ImageLayout& image) {
  // The descriptions take in bits, floating point and colour at once, so one comparison covers
  // them all and the message can quote both sides: an 8-bit grayscale dark frame is refused for a
  // 16-bit grayscale image.
  const std::string samples = samplesName(dark), imageSamples = samplesName(image);
  if (samples != imageSamples) {
    throw InputError(file.string() + ": the dark frame is " + samples + ", the image " + imageSamples +
                     DARK_FRAME_ADVICE);
  }
}

void checkDarkPages(const std::filesystem::path& file, const ImageLayout& dark, const ImageLayout& image) {
  if (dark.pages == image.pages) return;
  throw InputError(file.string() + ": the dark frame holds " + pagesName(dark.pages) + ", the image " +
                   pagesName(image.pages) + DARK_FRAME_ADVICE);
}

// The dark frame keeps no rows: with the image's kept, memory stays within
// twice the frame.
std::unique_ptr<ImageReader> openDarkFrame(const PrepareOptions& options, SourceKind kind, const ImageLayout& image) {
  // Page 0 is opened first, whatever page the image was read from, so that differing page counts
  // are reported as such before a page is asked for that the dark frame may not hold.
  std::unique_ptr<ImageReader> dark = openImage(options.darkFrame, kind, false, 0);
  checkDarkPages(options.darkFrame, dark->layout(), image);
  if (image.page > 0) dark = openImage(options.darkFrame, kind, false, image.page);
  checkDarkSize(options.darkFrame, dark->layout(), image);
  checkColour(options.darkFrame, dark->layout(), options.luminance);
  checkDarkSamples(options.darkFrame, dark->layout(), image);
  return dark;
}

struct LuminanceWeights {
  double red, green, blue;
};

// Either set of weights adds up to 1, so a pixel with 1000 in all three colours stays at 1000.
// Refuse would fall to the Rec. 709 set, but checkColour has thrown by then for a colour image.
LuminanceWeights luminanceWeights(Luminance luminance) {
  if (luminance == Luminance::Rec601) return {0.299, 0.587, 0.114};
  return {0.2126, 0.7152, 0.0722};
}

}  // namespace

// The order of the returns is the order of precedence: the level option, the file's own statement,
// the camera's bits, then the storage range. The bits are checked before any of them, so a bad
// value is refused even beside a level option that would win.
RangeTop rangeTop(const ImageLayout& layout, const PrepareOptions& options) {
  const std::optional<double> stated = layout.statedTop;
  std::optional<double> cameraTop;
  if (options.cameraBits) {
    if (layout.format == SampleFormat::FloatingPoint) {
      throw UsageError("the camera's bits say nothing of where floating-point samples saturate; give the saturation "
                       "level instead");
    }
    const int32_t bits = *options.cameraBits;
    if (bits < 1 || bits > layout.bitsPerSample) {
      throw UsageError("the camera's bits must lie between 1 and the file's " + std::to_string(layout.bitsPerSample) +
                       ", not " + std::to_string(bits));
    }
    // 12 bits give 4096 - 1 = 4095. Working in double avoids the overflow that shifting an int by
    // 31 or 32 bits would bring.
    cameraTop = std::ldexp(1.0, bits) - 1.0;
  }
  // Returning here, ahead of the comparison below, is what lets a stated level settle a conflict
  // between the file and the camera's bits.
  if (options.saturationLevel) return {*options.saturationLevel, RangeTopSource::LevelOption, stated};
  if (stated && cameraTop && *stated != *cameraTop) {
    throw InputError(options.source.string() + ": the file says its samples reach " + wholeNumber(*stated) +
                     ", the camera's " + std::to_string(*options.cameraBits) + " bits give " +
                     wholeNumber(*cameraTop) + "; give the saturation level instead");
  }
  if (stated) return {*stated, layout.statedBy, stated};
  if (cameraTop) return {*cameraTop, RangeTopSource::CameraBitsOption, stated};
  // Floating-point values have no storage range: they are taken as stored.
  if (layout.format == SampleFormat::FloatingPoint) return {HUGE_VAL, RangeTopSource::None, stated};
  // A 16-bit file with nothing else to go by gets 65535.
  return {std::ldexp(1.0, layout.bitsPerSample) - 1.0, RangeTopSource::StorageRange, stated};
}

Frame::Frame(const PrepareOptions& options, SourceKind kind)
    : options_(options),
      kind_(kind),
      image_(openImage(options.source, kind, true, options.page.value_or(0))),
      luminance_(options.luminance) {
  checkColour(options.source, layout(), luminance_);
  if (options.background == Background::DarkFrame) {
    darkKind_ = darkFrameKind(options);
    dark_ = openDarkFrame(options, darkKind_, layout());
  }
  const auto width = static_cast<std::size_t>(this->width());
  intensity_.resize(width);
  if (dark_) darkIntensity_.resize(width);
  // A one-channel image needs no such buffer, as row hands on the stored samples themselves.
  if (layout().channels > 1) brightest_.resize(width);
}

// A reader that can go back over its rows is left alone. The page is taken from the old reader's
// layout before the assignment replaces that reader, and reopening the dark frame repeats its
// checks.
void Frame::restart() {
  if (!image_->revisitsRows()) image_ = openImage(options_.source, kind_, false, layout().page);
  if (dark_ && !dark_->revisitsRows()) dark_ = openDarkFrame(options_, darkKind_, layout());
}

// The spans returned look into buffers that the next call overwrites, so a caller must copy what
// it wants to keep. Nothing is clipped after the subtraction: a pixel of 100 over a dark level of
// 103 gives -3.
FrameRow Frame::row(int32_t y) {
  const std::span<const double> stored = image_->row(y);
  reduce(stored, layout(), intensity_);
  if (dark_) {
    reduce(dark_->row(y), dark_->layout(), darkIntensity_);
    for (std::size_t i = 0; i < intensity_.size(); ++i) intensity_[i] -= darkIntensity_[i];
  }
  const auto channels = static_cast<std::size_t>(layout().channels);
  if (channels == 1) return {intensity_, stored};
  const std::size_t colours = channels >= 3 ? 3 : 1;  // alpha is not light
  // A weighted sum can hide a channel at its top: with the Rec. 709 weights, blue at 65535 and the
  // others at 0 give an intensity of only about 4732. Hence the largest stored colour is reported
  // separately.
  for (std::size_t i = 0; i < brightest_.size(); ++i) {
    brightest_[i] = *std::max_element(stored.begin() + static_cast<std::ptrdiff_t>(i * channels),
                                      stored.begin() + static_cast<std::ptrdiff_t>(i * channels + colours));
  }
  return {intensity_, brightest_};
}

// The size of `into` sets how many pixels are read, so it must be the row's width beforehand.
// Samples are interleaved, pixel i starting at i * channels.
void Frame::reduce(std::span<const double> stored, const ImageLayout& layout, std::vector<float>& into) const {
  const auto channels = static_cast<std::size_t>(layout.channels);
  if (channels <= 2) {  // grayscale, alpha dropped
    for (std::size_t i = 0; i < into.size(); ++i) into[i] = static_cast<float>(stored[i * channels]);
    return;
  }
  const LuminanceWeights w = luminanceWeights(luminance_);
  for (std::size_t i = 0; i < into.size(); ++i) {
    const double* pixel = &stored[i * channels];
    into[i] = static_cast<float>(w.red * pixel[0] + w.green * pixel[1] + w.blue * pixel[2]);
  }
}

}  // namespace wgindex::prepare
