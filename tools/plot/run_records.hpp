#pragma once
// The records that a run of wgindex leaves behind, read back for plotting.
//
// Every reader takes the text of one file (CR LF or LF line ends) and throws
// InputError, whose text names the file, the line and what is wrong, for a
// record that the program cannot have written. Numbers are read as the
// program's own reader reads them (".5", "5.000000E-01").
//
// readProfileEcho (dfiel.dat): one record per sample of two reals, the
//   position and the sample as read.
// readReconstructionTable (splin.dat): one record per sample of five fields of
//   twelve columns, split by position, not by blanks: xSmooth(i), yMeas(i),
//   ySmooth(i), yRaw(i), ySmooth(i)^2. A field of asterisks (a value too wide
//   for it) reads as missing. A row pairs smoothed point i with sample i.
// readIndexProfile (indy.dat): one record per point of the fitted range of
//   three reals, the position, 1000 deltaN and 1000 times the fitted model.
// readConsoleListing (the captured standard output of the run): after the
//   range question, the smoothed values of the range one per record, then the
//   reconstruction records of three reals (x, 1000 deltaN, ySmooth). The
//   listing is taken as the `count` one-value records just before the first
//   reconstruction record (or before whatever ends the one-value records), so
//   that answers echoed into the capture by a terminal do not count.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/tool_errors.hpp"

namespace wgindex::plot {

using tools::InputError;

struct EchoRecord {
  double x = 0.0;
  double value = 0.0;
};

struct TableRow {
  std::optional<double> xSmooth;
  std::optional<double> yMeas;
  std::optional<double> ySmooth;
  std::optional<double> yRaw;
  std::optional<double> intensity;
};

struct IndexRecord {
  double x = 0.0;
  double deltaN = 0.0;  // times 1000
  double model = 0.0;   // times 1000
};

struct ReconstructionRecord {
  double x = 0.0;
  double deltaN = 0.0;  // times 1000
  double ySmooth = 0.0;
};

struct ConsoleListing {
  std::vector<double> smoothed;  // ySmooth(nn1) .. ySmooth(nn2), before negatives are replaced
  std::vector<ReconstructionRecord> reconstructed;
};

// The range question as the console shows it (its first character, a blank,
// is dropped there).
inline constexpr const char* RANGE_QUESTION = "give the limit of the range to be fitted,nn1<nn2";

std::vector<EchoRecord> readProfileEcho(const std::string& text);
std::vector<TableRow> readReconstructionTable(const std::string& text);
std::vector<IndexRecord> readIndexProfile(const std::string& text);
ConsoleListing readConsoleListing(const std::string& text, const std::string& name, std::size_t count);

// The text of a file in the run directory; InputError when it cannot be read.
std::string fileText(const std::string& path, const std::string& name);

}  // namespace wgindex::plot
