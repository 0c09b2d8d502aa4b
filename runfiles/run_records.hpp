#pragma once
// The record files a run writes, read back by the tools: one record per line
// (CR LF or LF ends), every value read by the program's free-form reader
// (".5", "5.000000E-01", "-4.292705"). Stored result files and the scripts
// around them are read by these rules: changing them breaks them.
//
// The run never writes an empty line. A line that holds no value is skipped,
// as the free-form reader skips empty lines while it awaits a value, so that
// a file that went through an editor or a mail reads as it was written.
// Every other line is one record and must hold exactly the record's values.
//
// readProfileEcho (dfiel.dat): one record per sample: its position i dx and
//   the sample as read.
// readReconstructionTable (splin.dat): one record per sample of five fields of
//   twelve columns, cut by position, not by blanks (a value that fills its
//   field touches the next): xSmooth(i), yMeas(i), ySmooth(i), yRaw(i) and
//   ySmooth(i)^2. A field of asterisks (a value too wide for it) reads as no
//   value. A row pairs grid point i with sample i.
// readIndexProfile (indy.dat): one record per point nn1 to nn2 of the fitted
//   range: the position, 1000 deltaN and 1000 times the fitted model.
//
// Each throws InputError naming the file and the line, with what was expected
// and what was found, and when the file holds no record at all.

#include <optional>
#include <string>
#include <vector>

#include "runfiles/input_error.hpp"

namespace wgindex::runfiles {

struct EchoRecord {
  float x = 0.0f;
  float sample = 0.0f;
};

struct TableRow {
  std::optional<float> xSmooth;
  std::optional<float> yMeas;
  std::optional<float> ySmooth;
  std::optional<float> yRaw;
  std::optional<float> intensity;
  int line = 0;  // of splin.dat, from 1
};

struct IndexRecord {
  float x = 0.0f;
  float deltaN1000 = 0.0f;
  float model1000 = 0.0f;
  int line = 0;  // of indy.dat, from 1
};

std::vector<EchoRecord> readProfileEcho(const std::string& text);
std::vector<TableRow> readReconstructionTable(const std::string& text);
std::vector<IndexRecord> readIndexProfile(const std::string& text);

}  // namespace wgindex::runfiles
