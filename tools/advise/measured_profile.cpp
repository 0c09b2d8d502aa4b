/*
 * Loads a measurement into a MeasuredProfile and rejects input the advice cannot work with. The
 * run description is read first, because its count and spacing decide how many samples are read
 * and where they lie. Each sample is checked before it is stored, and a failed check throws, so a
 * caller never receives a partly filled profile.
 */
#include "tools/advise/measured_profile.hpp"

#include <cmath>
#include <sstream>
#include <string>

#include "numeric/floating_point.hpp"
#include "numeric/one_based_array.hpp"
#include "runfiles/file_text.hpp"
#include "runfiles/measured_samples.hpp"
#include "runfiles/run_description.hpp"
#include "runfiles/run_files.hpp"
#include "runfiles/sample_position.hpp"

namespace wgindex::advise {
namespace {

using runfiles::fileText;

// The stream's default format keeps small numbers readable: 1e-07 stays 1e-07, where
// std::to_string would show 0.000000.
std::string shown(float v) {
  std::ostringstream text;
  text << v;
  return text.str();
}

void readRunDescription(const std::filesystem::path& directory, MeasuredProfile& profile) {
  const std::string_view name = runfiles::RUN_DESCRIPTION.name;
  const runfiles::RunDescription d = runfiles::readRunDescription(fileText(directory / name, name));
  profile.dx = d.dx;
  profile.npts = d.npts;
  // Checked before dfield.dat is opened, so a bad count is reported as a fault of xdat.
  if (profile.npts < MIN_SAMPLES || profile.npts > MAX_POINTS) {
    throw InputError("xdat line 3: " + std::to_string(profile.npts) + " samples; the advice needs " +
                     std::to_string(MIN_SAMPLES) + " to " + std::to_string(MAX_POINTS));
  }
  // Written as a negation so that a NaN spacing is refused as well.
  if (!(profile.dx > 0.0f)) {
    throw InputError("xdat line 1: the sample spacing must be positive, not " + shown(profile.dx));
  }
}

void readSamples(const std::filesystem::path& directory, MeasuredProfile& profile) {
  const std::string_view name = runfiles::MEASURED_PROFILE.name;
  const runfiles::MeasuredSamples samples = runfiles::readMeasuredSamples(fileText(directory / name, name), profile.npts);
  for (int32_t i = 1; i <= profile.npts; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    const float value = samples.values[k];
    const float x = runfiles::samplePosition(i, profile.dx);
    // Positions are 32-bit, so a tiny spacing can vanish in rounding even though it is positive.
    // The first sample has no predecessor to compare with.
    if (!profile.x.empty() && !(x > profile.x.back())) {
      throw InputError("xdat line 1: the spacing " + shown(profile.dx) + " gives equal positions for samples " +
                       std::to_string(i - 1) + " and " + std::to_string(i));
    }
    // Field amplitudes may be negative and pass unchanged.
    if (profile.intensities && value < 0.0f) {
      throw InputError("dfield.dat line " + std::to_string(samples.lines[k]) + ": the intensity " + shown(value) +
                       " is negative; the program would stop at its square root (give --field if the samples "
                       "are field amplitudes)");
    }
    // The three vectors grow together, so sample i is at index i - 1 in each of them.
    profile.x.push_back(x);
    profile.raw.push_back(value);
    // An intensity of 0.25 becomes the amplitude 0.5.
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
