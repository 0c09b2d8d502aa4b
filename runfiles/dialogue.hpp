#pragma once
// What the run says on the console: its questions, headings and the layouts of
// its console records, in the order the run shows them.
//
// Operators answer from files and scripts read the captured console by these
// texts: changing one breaks stored answer files and the tools that read a
// console capture. A free-form text record shows a blank and then the text; a
// formatted record's own first character is a blank. Either way the console
// shows the record from its second character on.

#include <cstdint>
#include <string_view>

#include "textio/end_run.hpp"
#include "textio/format.hpp"

namespace wgindex::runfiles {

// Free-form text records.
inline constexpr std::string_view DATA_KIND_QUESTION = "the input data are intensities(1)/field(0)";
// Its answers: 1 means intensities, whose square roots the run takes; any
// other value means field amplitudes, which it uses as read (0 says so).
inline constexpr int32_t INTENSITIES = 1;
inline constexpr int32_t FIELD_AMPLITUDES = 0;
inline constexpr bool measuresIntensities(int32_t dataKind) { return dataKind == INTENSITIES; }
inline constexpr int32_t dataKindFor(bool fieldAmplitudes) {
  return fieldAmplitudes ? FIELD_AMPLITUDES : INTENSITIES;
}

// The smoothing's questions.
inline constexpr FormatStep S_QUESTION[] = {textStep(" the parameter s value")};
inline constexpr FormatStep INCREMENT_QUESTION[] = {
    textStep(" the increment of the x coordinate [um]")};

// The parameter table and the range question (free-form text records, then
// formatted ones).
inline constexpr std::string_view PARAMETER_HEADING[] = {
    " space      waveguide  lightwave  substrate ",
    " increment   depth     lenght     ref. index",
    "  [um]       [um]       [um] ",
};
inline constexpr FormatStep PARAMETER_LINE[] = {textStep(" "), groupOpen(4), skipStep(1),
                                                fixedField(10, 7), groupClose()};
inline constexpr FormatStep FITTING_TITLE[] = {
    textStep("  the fitting of the index to a Gaussian profile")};
inline constexpr FormatStep RANGE_QUESTION[] = {
    textStep(" give the limit of the range to be fitted,nn1<nn2")};
// The range question as the console shows it, from its second character on.
inline constexpr std::string_view RANGE_QUESTION_SHOWN = RANGE_QUESTION[0].text.substr(1);

// One line of splin.dat.
inline constexpr FormatStep RECONSTRUCTION_TABLE_LINE[] = {groupOpen(5), fixedField(12, 6),
                                                           groupClose()};

// The fit's reports.
inline constexpr FormatStep FIT_PARAMETER_LINE[] = {textStep(" x("), integerField(2),
                                                    textStep(")="), fixedField(10, 5)};
inline constexpr FormatStep MISFIT_LINE[] = {textStep(" the value of the hi2 function is"),
                                             fixedField(10, 5)};
inline constexpr FormatStep GO_ON_QUESTION[] = {textStep(" are you willing to go on ? Y/1/,N/0/")};
inline constexpr FormatStep ITERATION_LINE[] = {textStep(" number of iterations"),
                                                integerField(4)};

// The result table (free-form text records, then one formatted line: centre,
// index difference, distribution length, baseline).
inline constexpr std::string_view RESULT_HEADING[] = {
    " center of  refractive  distrib.  substrat ",
    " distrib    index diff. lenght    refract-inx ",
    "  [um]                  [um]              ",
};
inline constexpr FormatStep RESULT_LINE[] = {textStep(" "),  fixedField(10, 7), groupOpen(3),
                                             skipStep(3),    fixedField(10, 7), groupClose()};

// The last line of every finished run.
using wgindex::CLOSING_MESSAGE;

}  // namespace wgindex::runfiles
