#pragma once
// wgindex-plot's work: the picture of the run in a directory.
//
// drawRunPicture(directory, log, picture) reads the run's dfiel.dat,
// splin.dat and indy.dat, the console capture `log` when it is not empty (a
// path as given, not within the directory), and from the directory when they
// are there xdat and answers.txt (the run's setting), prepare.json (the
// measurement's coordinate and the amplitude's unit, prepared_run.hpp),
// refit.json (wgindex-refit's Gaussian and its summaries, refit_overlay.hpp)
// and profile.csv (the third panel, index_panel.hpp). It refuses, with
// InputError naming the file, records that are not of one finished run
// (tools/common/one_run.hpp), a prepare.json without the xdat to check it
// against, a refit.json not made from the indy.dat beside it (nor, when both
// name one, from the console capture `log`), a profile.csv other than the
// one that refit.json's refit wrote, or one without a refit.json
// (runfiles/refit_record.hpp), and any record the readers refuse; then
// writes the picture whole (profile_figure.hpp) and returns how many panels
// it has.

#include <cstddef>
#include <filesystem>
#include <string>

namespace wgindex::plot {

std::size_t drawRunPicture(const std::filesystem::path& directory, const std::string& log,
                           const std::filesystem::path& picture);

}  // namespace wgindex::plot
