#pragma once
// Reader of indy.dat, the program's index profile file.
//
// Accepts one record per line of three reals separated by blanks: the position
// [µm], 1000 · the reconstructed index difference and 1000 · the program's
// fitted model, as the program writes them (each right-justified in 15 columns
// after a blank, CR LF line ends); LF-only lines and blank lines read as well.
// Returns the records in file order. Throws InputError, naming the file and the
// line, when the file cannot be read, when a line does not hold exactly three
// numbers, or when it holds no record at all.

#include <string>
#include <vector>

namespace wgindex::refit {

struct IndyRecord {
  double x = 0.0;
  double deltaN1000 = 0.0;
  double model1000 = 0.0;
};

std::vector<IndyRecord> readIndyFile(const std::string& path);

}  // namespace wgindex::refit
