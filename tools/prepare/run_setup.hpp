#pragma once
// What the run is told about the prepared line: its xdat.
//
// runDescription: the spacing dx and the count of the line's samples, the
// depth (read but never used by the program: the measured stretch, (npts - 1)
// dx), the wavelength and substrate index, and the start values of the
// program's own Gaussian fit from the mode's centre and width. The mode's
// intensity half-maximum width FWHM gives its 1/e amplitude half-width
// a = FWHM / sqrt(2 ln 2), as it is for a Gaussian field exp(-(x/a)^2); a guide
// holding that field has -E''/E = 2/a^2 at its centre, so the index difference
// the program reconstructs there is 1/(a^2 nSub k^2), k = 6.28/lambda. The
// start values are baseline 0 (the program's search keeps it at 0 or above),
// that index difference, distribution length a and the centre at the mode's
// brightest sample; each step is a tenth of the index difference (baseline,
// index difference) or of a (length, centre).
//
// Its answers are the advice's, for intensities (tools/advise/advised_answers.hpp).
//
// Accepts a line from prepareLine, with a wavelength and substrate index,
// that checkRunValues accepted (run_values.hpp): every value of the
// description is then a 32-bit real that keeps its digits.

#include "runfiles/run_description.hpp"
#include "tools/prepare/prepare_line.hpp"

namespace wgindex::prepare {

// Each search step of the program's fit, as a share of its start value.
inline constexpr double STEP_SHARE = 0.1;

struct ModeStart {
  double centre = 0.0;       // um, in the program's x
  double halfWidth = 0.0;    // a, um
  double indexDifference = 0.0;
};

ModeStart modeStart(const PreparedLine& line, double lambda, double nSub);

runfiles::RunDescription runDescription(const PreparedLine& line, double lambda, double nSub);

}  // namespace wgindex::prepare
