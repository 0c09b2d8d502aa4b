#include "runfiles/run_files.hpp"

#include "textio/unit.hpp"

namespace wgindex::runfiles {

void openRunFile(const RunFile& file) { units().openUnit(file.unit, file.name); }

}  // namespace wgindex::runfiles
