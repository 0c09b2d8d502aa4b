#pragma once
// What wgindex-prepare refuses before it writes anything: a run it cannot
// make work. The rules are the run's own (runfiles/run_range.hpp); here they
// are said in the terms of the command and the source. The option values
// themselves are checked as they are read (prepare_options.hpp); these are
// the values derived from them and the source.
//
// checkRunValues(command, line), on a line from prepareLine, refuses
//  - a mode too narrow for the pitch: a line that leaves the advice no room
//    for the region it reads, which it keeps tools::FREE_END_SAMPLES samples
//    inside either end: InputError naming where the mode lies in the source, and
//    what to do;
//  - the run's spacing dx outside the 32-bit reals, index differences the
//    run's fit cannot square and sum, and a start width whose 1 / w^2 a run
//    cannot store: UsageError naming --pixel (and --magnification) when
//    the pitch is the command's; for a table without a pitch InputError
//    naming the source's lines, since its positions give the spacing;
//  - a mode too faint for the run to reconstruct, or too bright for its
//    smoothing's sums: InputError naming the source's line of the peak.
// Each message gives the values, what the run would do and what to do.
// What it accepts keeps every value of xdat a 32-bit real with its digits:
// the depth and the centre lie within the stretch that the rules bound, and
// the mode's half-maximum core lies within the stretch and spans a line
// sample at least, so that its start width a and index difference
// 1 / (a^2 nSub k^2) lie within the rules' bounds, give or take the square
// of the binning factor.
//
// refuseSmoothing(command, line, trap) throws, in the same terms, for the
// program's smoothing of the prepared line that ended in a trap while the
// advisor ran it (tools/common/program_traps.hpp): samples and a spacing out
// of all proportion to each other, the pitch given (UsageError) or a table's
// positions (InputError).

#include "tools/common/program_traps.hpp"
#include "tools/prepare/prepare_line.hpp"
#include "tools/prepare/prepare_options.hpp"

namespace wgindex::prepare {

void checkRunValues(const PrepareCommand& command, const PreparedLine& line);

[[noreturn]] void refuseSmoothing(const PrepareCommand& command, const PreparedLine& line,
                                  const tools::ProgramArithmeticError& trap);

}  // namespace wgindex::prepare
