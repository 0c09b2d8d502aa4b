#pragma once
// wgindex-advise --check: what in a run directory's xdat, dfield.dat and
// answers.txt will end a run from answers.txt, or mislead it, said before
// the run, in plain words.
//
// checkRunDirectory(directory, intensities) reads the three files with the
// run's own readers (runfiles/) and returns one finding per fault, in the
// order the run meets them: where it is (the file, the line), what is wrong,
// and what the run does there. `intensities` is what the samples are taken
// for when answers.txt does not say (its first answer, 1 for intensities).
// It looks for:
//   a file that is missing or cannot be read (a directory: the run refuses
//     xdat or dfield.dat where it opens it, F6414, and fails its first read
//     of answers.txt, F6500), a value that does not read (the run ends at
//     that read with the reader's error, F6101, F6103, F6501, ...);
//   xdat: a count (line 3) outside 1 to MAX_POINTS (the run refuses it,
//     status 1); a spacing (line 1) that is zero or gives equal positions
//     (M6103), that is negative (the positions decrease, status 1) or puts a
//     sample beyond the largest real (M6104);
//   dfield.dat: fewer samples than line 3 asks for, a value that does not
//     read, a negative intensity (the run takes its square root: M6201);
//     more samples than line 3's count, read from its columns 1 to 4 ("  200"
//     reads 20): a warning, the run goes on with the first ones;
//   values outside the range in which the run's arithmetic stays finite
//     (runfiles/run_range.hpp), named at their lines: a wavelength or
//     substrate index of 0 or that puts the wave number or the
//     reconstruction's divisor outside the 32-bit range (lines 4 and 5); a
//     start width (line 8) of 0 or whose 1 / w^2 leaves it; a spacing, count,
//     wavelength and substrate index whose index differences the fit cannot
//     square and sum (lines 1, 3, 4 and 5: M6101, M6104, or a misfit that
//     tells nothing);
//     a brightest sample too faint to be reconstructed or too bright to be
//     smoothed (its line of dfield.dat);
//   the program's own smoothing of the samples with the answers' s and
//     increment, run under its traps (tools/common/program_traps.hpp):
//     spacings or samples out of all proportion overflow there (M6104);
//   answers.txt: an increment that is zero or negative or leaves no grid point
//     (M6103), or needs more than MAX_POINTS points (status 1); a range
//     outside 1 to MAX_POINTS (status 1), with nn1 >= nn2 (M6101 or M6103) or
//     fewer than four points (M6103), or reaching beyond the grid's last
//     point (the points there hold no smoothed value: the run reconstructs
//     and fits zeros); a go-on answer that is not a whole number ("Y": the
//     question means 1 or 0; F6101 when the fit asks it), and answers that
//     end before a 0 while the fit may still ask (F6501).
// A warning, and each finding of a run that goes on to its end but misleads
// (a range beyond the grid, samples too faint, values that lose their
// digits), is a finding like the rest: wgindex-advise --check ends with
// status 1 on any. No finding: the run reads every answer and sample, none of
// the above ends it, and dfield.dat holds no sample it leaves unread.

#include <filesystem>
#include <string>
#include <vector>

namespace wgindex::advise {

std::vector<std::string> checkRunDirectory(const std::filesystem::path& directory, bool intensities);

}  // namespace wgindex::advise
