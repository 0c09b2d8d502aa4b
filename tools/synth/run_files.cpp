/*
 * Turns the truth of a run into text and puts texts into files. The truth is assembled in memory
 * first and then takes the same path as the other run files, so a failure while formatting leaves
 * the file untouched.
 */
#include "tools/synth/run_files.hpp"

#include <cstdio>
#include <sstream>

#include "runfiles/value_text.hpp"
#include "tools/common/output_file.hpp"

namespace wgindex::synth {

std::string realText(double v) {
  // The longest finite result, such as -1.23456789012e-308, has 19 characters and fits with room
  // to spare.
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.12g", v);
  return buffer;
}

void writeRunFile(const std::filesystem::path& file, const std::string& text) {
  tools::writeWholeFile(file, text, file.string());
}

void writeTruth(const std::filesystem::path& file, const Truth& t) {
  std::ostringstream out;
  out << "# Truth of a synthetic wgindex run\n";
  out << "command " << t.command << "\n";
  for (const auto& [key, value] : t.values) out << key << " " << value << "\n";
  out << "# One row per grid point k of the program: its position x as the program forms it, the index n(x),\n"
         "# the mode's field (largest sample 1) and ideal_dn = rho*(n^2 - neff^2)/(2*n_sub), the index\n"
         "# difference the program reconstructs from a perfect measurement.\n";
  out << "# k x_um n field ideal_dn\n";
  for (const auto& r : t.rows) {
    // x is a 32-bit value and goes through the run files' own float formatting; the other columns
    // are doubles.
    out << r.k << " " << runfiles::floatText(r.x) << " " << realText(r.index) << " " << realText(r.field) << " "
        << realText(r.ideal) << "\n";
  }
  writeRunFile(file, out.str());
}

}  // namespace wgindex::synth
