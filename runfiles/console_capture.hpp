#pragma once
// console.txt, the captured console of a run (wgindex < answers.txt >
// console.txt), read by the questions, headings and layouts of dialogue.hpp:
// the console shows every record from its second character on, CR LF and LF
// line ends read alike, blanks at the end of a heading or question do not
// count, and every value is read by the program's free-form reader (fields of
// a formatted record by their columns, asterisks reading as no value).
// Scripts and older captures are read by these rules: changing them breaks
// them.
//
// A capture may hold several runs, appended one after the other. It is read
// from its last range question: the run's files beside it (indy.dat,
// splin.dat, dfiel.dat) are the last run's, since every run writes each of
// them afresh, and its other records belong to that question's run.
//   parameters      the parameter table just before the question: increment,
//                   depth, wavelength, substrate index (all absent when the
//                   table is not there);
//   smoothed        the records of one value that follow the question, up to
//                   the first that is not one: ySmooth over the range nn1 to
//                   nn2, as listed before negatives were replaced. A terminal
//                   capture shows the echoed answers nn1 and nn2 first: the
//                   range's values are the last nn2 - nn1 + 1;
//   reconstruction  the records of three values that follow: x, 1000 deltaN
//                   and ySmooth of each point the reconstruction computed
//                   (ySmooth at least FIELD_THRESHOLD, reconstruction_rules.hpp);
//   finalParameters the last value shown for x( 1) to x( 4) after the
//                   question: the fit's final point (baseline, index
//                   difference, width coefficient 1/w^2, centre);
//   result          the result table after the question: centre, index
//                   difference, distribution length, baseline;
//   finished        the capture's last line that holds anything is the
//                   closing message: the run ended as it should.
// Throws InputError naming the capture when it holds no range question.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runfiles/input_error.hpp"

namespace wgindex::runfiles {

struct ReconstructedPoint {
  float x = 0.0f;
  float deltaN1000 = 0.0f;
  float ySmooth = 0.0f;
};

struct ConsoleCapture {
  std::array<std::optional<float>, 4> parameters;
  std::vector<float> smoothed;
  std::vector<ReconstructedPoint> reconstruction;
  std::array<std::optional<float>, 4> finalParameters;
  std::array<std::optional<float>, 4> result;
  bool finished = false;

  std::optional<float> lambda() const { return parameters[2]; }
  std::optional<float> nSub() const { return parameters[3]; }
};

ConsoleCapture readConsoleCapture(const std::string& text, std::string_view name);

}  // namespace wgindex::runfiles
