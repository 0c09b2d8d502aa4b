#include "tools/advise/measured_profile.hpp"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "numeric/floating_point.hpp"
#include "textio/format.hpp"
#include "numeric/one_based_array.hpp"
#include "textio/read_formatted.hpp"
#include "textio/read_free.hpp"
#include "textio/run_error.hpp"
#include "textio/text_source.hpp"

namespace wgindex::advise {
namespace {

constexpr int END_OF_INPUT = 6501;
constexpr FormatStep POINT_COUNT_FORMAT[] = {integerField(4)};

std::string fileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw InputError("cannot read " + file.filename().string() + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string readFailure(const char* file, const TextSource& source, int error, const std::string& what) {
  if (error == END_OF_INPUT) return std::string(file) + " ends before " + what;
  return std::string(file) + " line " + std::to_string(source.lineNumber()) + ": " + what + " cannot be read (F" +
         std::to_string(error) + ": " + std::string(errorMessage(error)) + ")";
}

void readReal(TextSource& source, const char* file, float& value, const std::string& what) {
  const IoItem item = IoItem::into(value);
  if (const int error = readFree(source, {&item, 1}); error != 0) {
    throw InputError(readFailure(file, source, error, what));
  }
}

std::string shown(float v) {
  std::ostringstream text;
  text << v;
  return text.str();
}

void readRunDescription(const std::filesystem::path& directory, MeasuredProfile& profile) {
  TextSource xdat(fileText(directory / "xdat"));
  readReal(xdat, "xdat", profile.dx, "the sample spacing (line 1)");
  float depth = 0.0f;
  readReal(xdat, "xdat", depth, "the waveguide depth (line 2)");
  const IoItem count = IoItem::into(profile.npts);
  if (const int error = readFormatted(xdat, POINT_COUNT_FORMAT, {&count, 1}); error != 0) {
    throw InputError(readFailure("xdat", xdat, error, "the number of samples (line 3, columns 1 to 4)"));
  }
  if (profile.npts < MIN_SAMPLES || profile.npts > MAX_POINTS) {
    throw InputError("xdat line 3: " + std::to_string(profile.npts) + " samples; the advice needs " +
                     std::to_string(MIN_SAMPLES) + " to " + std::to_string(MAX_POINTS));
  }
  if (!(profile.dx > 0.0f)) {
    throw InputError("xdat line 1: the sample spacing must be positive, not " + shown(profile.dx));
  }
}

void readSamples(const std::filesystem::path& directory, MeasuredProfile& profile) {
  TextSource dfield(fileText(directory / "dfield.dat"));
  for (int32_t i = 1; i <= profile.npts; ++i) {
    float value = 0.0f;
    readReal(dfield, "dfield.dat", value,
             "sample " + std::to_string(i) + " of the " + std::to_string(profile.npts) + " that xdat line 3 asks for");
    // One product, never a running sum, as the program forms the positions.
    const float x = round32(static_cast<long double>(i) * profile.dx);
    if (!profile.x.empty() && !(x > profile.x.back())) {
      throw InputError("xdat line 1: the spacing " + shown(profile.dx) + " gives equal positions for samples " +
                       std::to_string(i - 1) + " and " + std::to_string(i));
    }
    if (profile.intensities && value < 0.0f) {
      throw InputError("dfield.dat line " + std::to_string(dfield.lineNumber()) + ": the intensity " + shown(value) +
                       " is negative; the program would stop at its square root (give --field if the samples "
                       "are field amplitudes)");
    }
    profile.x.push_back(x);
    profile.raw.push_back(value);
    profile.amplitude.push_back(profile.intensities ? round32(std::sqrt(ext(value))) : value);
  }
}

}  // namespace

MeasuredProfile readMeasuredProfile(const std::filesystem::path& directory, bool intensities) {
  MeasuredProfile profile;
  profile.intensities = intensities;
  readRunDescription(directory, profile);
  readSamples(directory, profile);
  return profile;
}

}  // namespace wgindex::advise
