/*
 * Reads xdat first, because its sample count decides how many lines of dfield.dat are wanted, then
 * the answers, because the data kind decides whether a negative sample is refused. Each file is
 * read whole and cut into views of its lines, and each value is the first token of its line.
 * Errors carry the file and the place in it, and the first one ends the reading, so a caller never
 * gets a half-filled measurement.
 */
#include "tools/refit/run_measurement.hpp"

#include "numeric/one_based_array.hpp"
#include "textio/real_syntax.hpp"
#include "tools/refit/input_error.hpp"
#include "tools/refit/text_fields.hpp"

namespace wgindex::refit {
namespace {

constexpr int32_t FEWEST_SAMPLES = 4;
// Data kind, s, increment, nn1, nn2.
constexpr std::size_t RECONSTRUCTION_ANSWERS = 5;

// The first value of a free-form line as the program reads it: the run of
// characters up to a blank, tab, comma or slash.
std::string_view firstValue(std::string_view line) {
  // A line that starts with a comma or slash gives an empty token, since the search for the end
  // starts at the first non-blank character. " 0.2,7" gives "0.2".
  const std::size_t begin = line.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  const std::size_t end = line.find_first_of(" \t,/", begin);
  return line.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

float realValue(std::string_view token, const std::string& where) {
  float v = 0.0f;
  if (token.empty() || parseReal(token, v) != 0) throw InputError(where + ": not a number");
  return v;
}

int32_t integerValue(std::string_view token, const std::string& where) {
  int32_t v = 0;
  if (parseInteger(token, v) != 0) throw InputError(where + ": not a whole number");
  return v;
}

// The lines that hold a value, as the program's reads see them: each read
// begins on a new line and skips empty ones.
std::vector<std::string_view> valueLines(std::string_view bytes, std::size_t count, const std::string& name) {
  // These views point into the caller's bytes, so the string behind them must outlive the result.
  std::vector<std::string_view> lines;
  for (const std::string_view line : splitLines(bytes)) {
    // Checked before a line is taken, so the list stops at exactly count lines and whatever
    // follows in the file is ignored.
    if (lines.size() == count) break;
    if (line.find_first_not_of(" \t") != std::string_view::npos) lines.push_back(line);
  }
  if (lines.size() < count) {
    throw InputError(name + ": holds " + std::to_string(lines.size()) + " values, the run read " +
                     std::to_string(count));
  }
  return lines;
}

// FNV-1a, 64 bits.
uint64_t fingerprintOf(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    // Without the cast, a byte above 127 would be sign-extended where char is signed and would
    // flip the upper bits of the hash too.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

RunMeasurement readRunMeasurement(const std::string& answersPath) {
  RunMeasurement m;
  m.xdat = readWholeFile("xdat");
  const std::vector<std::string_view> xdat = splitLines(m.xdat);
  if (xdat.size() < 3) throw InputError("xdat: holds fewer than three lines");
  m.dx = realValue(firstValue(xdat[0]), "xdat, line 1");
  std::string count;
  // Blanks inside the four columns are dropped, not treated as ends: " 1 2" counts 12 samples,
  // while "20,5" stops at the comma and counts 20.
  for (const char c : xdat[2].substr(0, 4)) {
    if (c == ',') break;
    if (c != ' ' && c != '\t') count += c;
  }
  m.npts = integerValue(count, "xdat, line 3");
  // This must precede the conversion to size_t below, where a negative count would turn into a
  // huge one.
  if (m.npts < FEWEST_SAMPLES || m.npts > MAX_POINTS) {
    throw InputError("xdat, line 3: a count of " + std::to_string(m.npts) + " samples");
  }

  const std::string answerBytes = readWholeFile(answersPath);
  const std::vector<std::string_view> answers = valueLines(answerBytes, RECONSTRUCTION_ANSWERS, answersPath);
  m.intensities = integerValue(firstValue(answers[0]), answersPath + ", line of the data kind") == 1;
  m.s = realValue(firstValue(answers[1]), answersPath + ", line of s");
  for (const std::string_view line : answers) m.reconstructionAnswers += std::string(line) + "\n";

  const std::string samples = readWholeFile("dfield.dat");
  // The hash covers the whole file, so a change in line ends or in lines past the last sample also
  // changes it.
  m.fingerprint = fingerprintOf(samples);
  const std::vector<std::string_view> lines = valueLines(samples, static_cast<std::size_t>(m.npts), "dfield.dat");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string where = "dfield.dat, sample " + std::to_string(i + 1);
    const float v = realValue(firstValue(lines[i]), where);
    if (m.intensities && v < 0.0f) throw InputError(where + ": a negative intensity");
    m.samples.push_back(v);
  }
  return m;
}

}  // namespace wgindex::refit
