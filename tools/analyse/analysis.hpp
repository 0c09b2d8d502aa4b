#pragma once
// The four steps of wgindex-analyse, each a program beside it run as a child
// process (tools/common/child_process.hpp), in order; each must end with status 0 before
// the next starts.
//
// analyse(command) finds the four programs first (so that a missing one is
// said before anything is written), then runs wgindex-prepare with the
// command's prepare arguments, wgindex in DIR with answers.txt on its standard
// input and its standard output into console.txt, wgindex-refit in DIR with
// the calibration (its report into refit.txt, its progress on this process's
// standard error), and wgindex-plot in DIR. Returns 0, or the status of
// wgindex-prepare when that fails (2 when the options do not fit the source,
// 1 otherwise), after a line on standard error naming the step. Throws
// std::runtime_error, naming the step, when a later step fails or a program
// cannot be run; a failed refit's message points at refit.txt only when the
// refit wrote its report there.
//
// Without a given neff a note says first where the level of n(x) then comes
// from. A level the data cannot back leaves it undetermined: the refit still
// ends with status 0 and the plot is drawn. The report of the refit and a list
// of DIR's files with their meaning go to standard output at the end.
//
// A Ctrl-C, SIGTERM or SIGHUP during a step is sent on to it, and the analysis
// ends once the step has ended; one that comes between two steps ends it
// before the next step starts. Either way the files of the steps that had
// finished stay whole, the interrupted step's console.txt or refit.txt does
// not take its name, and the tool dies of that signal.

#include "tools/analyse/analyse_options.hpp"

namespace wgindex::analyse {

int analyse(const AnalyseCommand& command);

}  // namespace wgindex::analyse
