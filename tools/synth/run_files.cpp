#include "tools/synth/run_files.hpp"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace wgindex::synth {
namespace {

void writeText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw OutputError("cannot write " + file.string());
}

std::string lines(const std::vector<std::string>& values) {
  std::string text;
  for (const auto& v : values) text += v + "\n";
  return text;
}

}  // namespace

std::string floatText(float v) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  return {buffer, result.ptr};
}

std::string realText(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.12g", v);
  return buffer;
}

void writeXdat(const std::filesystem::path& file, const RunDescription& d) {
  // The point count is read from columns 1 to 4 only: written from column 1.
  std::vector<std::string> v = {floatText(d.dx), floatText(d.depth), std::to_string(d.npts),
                                floatText(d.lambda), floatText(d.nSub)};
  for (float s : d.start) v.push_back(floatText(s));
  for (float s : d.steps) v.push_back(floatText(s));
  writeText(file, lines(v));
}

void writeMeasurement(const std::filesystem::path& file, const std::vector<float>& values) {
  std::string text;
  for (float v : values) text += floatText(v) + "\n";
  writeText(file, text);
}

void writeAnswers(const std::filesystem::path& file, const OperatorAnswers& a) {
  std::vector<std::string> v = {std::to_string(a.dataKind), floatText(a.s), floatText(a.increment),
                                std::to_string(a.nn1), std::to_string(a.nn2)};
  for (int32_t i = 0; i < a.goOn; ++i) v.push_back("1");
  v.push_back("0");
  writeText(file, lines(v));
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
    out << r.k << " " << floatText(r.x) << " " << realText(r.index) << " " << realText(r.field) << " "
        << realText(r.ideal) << "\n";
  }
  writeText(file, out.str());
}

}  // namespace wgindex::synth
