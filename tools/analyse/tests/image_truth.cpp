/*
 * Reads truth.txt in one pass, telling its lines apart by their first character: a digit starts a
 * pixel row, anything else a key whose value stays text until number() converts it.
 */
#include "tools/analyse/tests/image_truth.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace wgindex::analyse::testing {

double ImageTruth::number(const std::string& key) const {
  const auto v = values.find(key);
  if (v == values.end()) throw std::runtime_error("truth.txt has no " + key);
  return std::stod(v->second);
}

ImageTruth readImageTruth(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  ImageTruth truth;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (!first.empty() && (std::isdigit(static_cast<unsigned char>(first[0])) != 0)) {
      TruthPixel p;
      p.k = std::stoi(first);
      words >> p.x >> p.index >> p.light;
      truth.pixels.push_back(p);
    } else {
      std::string rest;
      std::getline(words >> std::ws, rest);
      // The value is the rest of the line, spaces included; a key that comes twice keeps its last
      // value.
      truth.values[first] = rest;
    }
  }
  return truth;
}

}  // namespace wgindex::analyse::testing
