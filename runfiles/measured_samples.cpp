/*
 * Reads one real per free-form read from a text, either a required count that fails with the
 * sample's number or as many as will read, and writes values back one per line. Both readers pass
 * a single item to each readFree call, so they step through the lines alike.
 */
#include "runfiles/measured_samples.hpp"

#include "runfiles/read_failure.hpp"
#include "runfiles/run_files.hpp"
#include "runfiles/value_text.hpp"
#include "textio/io_item.hpp"
#include "textio/read_free.hpp"
#include "textio/text_source.hpp"

namespace wgindex::runfiles {

MeasuredSamples readMeasuredSamples(const std::string& dfieldText, int32_t npts) {
  TextSource dfield(dfieldText);
  MeasuredSamples samples;
  for (int32_t i = 1; i <= npts; ++i) {
    float value = 0.0f;
    const IoItem item = IoItem::into(value);
    if (const int error = readFree(dfield, {&item, 1}); error != 0) {
      const std::string what =
          "sample " + std::to_string(i) + " of the " + std::to_string(npts) + " that xdat line 3 asks for";
      throw ReadFailure(MEASURED_PROFILE.name, dfield.lineNumber(), error, what);
    }
    samples.values.push_back(value);
    // Taken after the read, so that skipped empty lines are already counted.
    samples.lines.push_back(dfield.lineNumber());
  }
  return samples;
}

std::size_t samplesHeld(const std::string& dfieldText) {
  TextSource dfield(dfieldText);
  std::size_t held = 0;
  // A read that succeeds takes at least one character, and the rest of its
  // line: the count ends within the text.
  for (float value = 0.0f;; ++held) {
    const IoItem item = IoItem::into(value);
    // Any error ends the count, be it the end of the text or an unreadable value.
    if (readFree(dfield, {&item, 1}) != 0) return held;
  }
}

std::string measuredSamplesText(std::span<const float> values) {
  std::string text;
  for (const float v : values) text += floatText(v) + "\n";
  return text;
}

}  // namespace wgindex::runfiles
