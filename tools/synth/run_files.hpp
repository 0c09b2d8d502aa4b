#pragma once
// The four files of a synthetic run directory.
//
// xdat, dfield.dat and answers.txt are what the program and its operator read:
// every real is written as the shortest decimal text that reads back as the
// intended 32-bit float, one value per line, LF line ends. truth.txt is for
// people and checks: "key value" lines, then a table with a '#' heading line.

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace wgindex::synth {

// The files cannot be written.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RunDescription {
  float dx = 0.0f;
  float depth = 0.0f;
  int32_t npts = 0;
  float lambda = 0.0f;
  float nSub = 0.0f;
  std::array<float, 4> start{};  // baseline, index difference, distribution length, centre
  std::array<float, 4> steps{};
};

struct OperatorAnswers {
  int32_t dataKind = 1;  // 1 intensities, 0 field amplitudes
  float s = 0.0f;
  float increment = 0.0f;
  int32_t nn1 = 0;
  int32_t nn2 = 0;
  int32_t goOn = 0;  // answers of 1 before the final 0
};

struct TruthRow {
  int32_t k = 0;
  float x = 0.0f;  // the grid position as the program forms it
  double index = 0.0;
  double field = 0.0;  // peak sample 1
  double ideal = 0.0;  // ideal reconstructed index difference
};

struct Truth {
  std::string command;
  std::vector<std::pair<std::string, std::string>> values;  // in the order written
  std::vector<TruthRow> rows;
};

// Shortest decimal text that reads back as exactly v.
std::string floatText(float v);
// Decimal text with 12 significant digits, for the truth.
std::string realText(double v);

void writeXdat(const std::filesystem::path& file, const RunDescription& d);
void writeMeasurement(const std::filesystem::path& file, const std::vector<float>& values);
void writeAnswers(const std::filesystem::path& file, const OperatorAnswers& a);
void writeTruth(const std::filesystem::path& file, const Truth& t);

}  // namespace wgindex::synth
