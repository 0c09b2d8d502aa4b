#pragma once
// wgindex-prepare's work: from the command to the run directory.
//
// prepareRun checks that DIR is fresh (run_directory.hpp) before it reads
// anything, prepares the line (prepareLine), refuses values the run cannot
// hold (run_values.hpp), writes xdat and dfield.dat into a staging directory
// beside DIR with the run's own writers (runfiles/), asks the advisor for s,
// the increment and the range on exactly those files (the advisor reads them
// as the program will), writes answers.txt and prepare.json, calls
// announce(run), the tool's printout, and only then gives the staging
// directory DIR's name. So DIR holds either the whole run or nothing of it,
// also when the printout fails (a full disk) or Ctrl-C, SIGTERM, SIGHUP or
// SIGPIPE comes meanwhile (tools/common/interruption.hpp: the tool dies of
// the signal once the staging directory is gone).
//
// Throws what prepareLine and checkRunValues throw (InputError for a source
// that cannot be used, UsageError for options that do not fit it or put the
// run out of its range), the same for a spacing the program's smoothing
// cannot take (refuseSmoothing), InputError for a DIR that is not fresh or a
// line whose mode no range of the advisor's is bright enough to reconstruct,
// OutputError for a file that cannot be written, and what announce throws.
//
// summaryText is what the tool prints: the source, a table's form (separator,
// decimal commas, lone-CR line ends), columns, position unit and its
// conversion, and a row-number column passed over, the cut and its band, the
// stripe's tilt and whether the lines followed it, the averaging and the
// pixels it replaced, the noise before and after averaging and the noise
// model with its sigma per sample in the tails and at the peak, the
// background and how it was found, the saturation level and where it came
// from, crop and binning, dx and the offset, the advice, every warning, and
// how to run the program.

#include <functional>
#include <string>

#include "runfiles/run_description.hpp"
#include "tools/advise/advice.hpp"
#include "tools/prepare/prepare_line.hpp"
#include "tools/prepare/prepare_options.hpp"

namespace wgindex::prepare {

struct PreparedRun {
  PreparedLine line;
  runfiles::RunDescription description;
  advise::Advice advice;
};

PreparedRun prepareRun(const PrepareCommand& command, const std::function<void(const PreparedRun&)>& announce = {});

std::string summaryText(const PrepareCommand& command, const PreparedRun& run);

}  // namespace wgindex::prepare
