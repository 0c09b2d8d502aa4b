#include "runfiles/file_text.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace wgindex::runfiles {

std::string fileText(const std::filesystem::path& file, std::string_view name) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw InputError("cannot read " + std::string(name) + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw InputError("cannot read " + std::string(name) + ": " + std::strerror(errno));
  return text.str();
}

}  // namespace wgindex::runfiles
