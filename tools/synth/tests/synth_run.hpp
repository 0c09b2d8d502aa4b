#pragma once
// Helpers of the generator's tests: running wgindex-synth as a process, and
// reading back the truth and the program's index profile of a run directory.

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"

namespace wgindex::synth::testing {

using wgindex::testing::ProgramResult;

// Runs wgindex-synth in `directory` with no standard input.
inline ProgramResult runSynth(const std::filesystem::path& directory, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{WGINDEX_SYNTH_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return wgindex::testing::runCommand(directory, "", argv);
}

// truth.txt: its "key value" lines and its table, one row per grid point.
struct TruthFile {
  std::map<std::string, std::string> values;
  struct Row {
    int k;
    double x, index, field, ideal;
  };
  std::vector<Row> rows;  // rows[k − 1] is grid point k

  double number(const std::string& key) const { return std::stod(values.at(key)); }
  int count(const std::string& key) const { return std::stoi(values.at(key)); }
};

inline TruthFile readTruth(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("no " + file.string());
  TruthFile t;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    if (std::isdigit(static_cast<unsigned char>(line[0]))) {
      TruthFile::Row r{};
      fields >> r.k >> r.x >> r.index >> r.field >> r.ideal;
      t.rows.push_back(r);
    } else {
      std::string key;
      fields >> key;
      std::getline(fields >> std::ws, t.values[key]);
    }
  }
  return t;
}

// indy.dat: position, 1000·reconstructed and 1000·fitted index difference.
struct IndyRow {
  double x, reconstructed, model;
};

inline std::vector<IndyRow> readIndy(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<IndyRow> rows;
  IndyRow r{};
  while (in >> r.x >> r.reconstructed >> r.model) rows.push_back(r);
  return rows;
}

}  // namespace wgindex::synth::testing
