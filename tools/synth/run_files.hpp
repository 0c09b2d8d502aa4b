#pragma once
// The files of a synthetic run directory as the generator writes them.
//
// xdat, dfield.dat and answers.txt are what the program and its operator
// read: their texts come from the run's own writers (runfiles/), and
// writeRunFile puts a text into its file, whole or not at all
// (tools/common/output_file.hpp). truth.txt is the generator's own, for
// people and checks: "key value" lines, then a table with a '#' heading line.
// Each throws OutputError, naming the file and why, when its file cannot be
// written.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/tool_errors.hpp"

namespace wgindex::synth {

using tools::OutputError;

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

// Decimal text with 12 significant digits, for the truth.
std::string realText(double v);

void writeRunFile(const std::filesystem::path& file, const std::string& text);
void writeTruth(const std::filesystem::path& file, const Truth& t);

}  // namespace wgindex::synth
