#include "tools/analyse/analysis.hpp"

#include <cstdio>
#include <stdexcept>

#include "runfiles/file_text.hpp"
#include "runfiles/run_files.hpp"
#include "tools/common/child_process.hpp"
#include "tools/common/interruption.hpp"
#include "tools/common/output_file.hpp"

#ifdef WGINDEX_ANALYSE_PAUSES
#include <chrono>
#include <cstdlib>
#include <thread>
#endif

namespace wgindex::analyse {
namespace {

namespace fs = std::filesystem;

constexpr const char* REFIT_REPORT = "refit.txt";

struct Programs {
  fs::path prepare = tools::programBeside("wgindex-prepare");
  fs::path program = tools::programBeside("wgindex");
  fs::path refit = tools::programBeside("wgindex-refit");
  fs::path plot = tools::programBeside("wgindex-plot");
};

// Written out before the next step's child writes to the same output.
void say(const std::string& text) {
  tools::writeStandardOutput(text);
  if (std::fflush(stdout) != 0) throw tools::OutputError("cannot write standard output");
}

#ifdef WGINDEX_ANALYSE_PAUSES
// The test build's pause before each step, WGINDEX_ANALYSE_PAUSE seconds long
// and not cut short by a signal, so that a test can send one between two
// steps. The tool itself has none.
void pauseBeforeTheStep() {
  const char* seconds = std::getenv("WGINDEX_ANALYSE_PAUSE");
  if (seconds != nullptr) std::this_thread::sleep_for(std::chrono::duration<double>(std::strtod(seconds, nullptr)));
}
#else
void pauseBeforeTheStep() {}
#endif

// A step begins only when no signal has come since the last one ended: the
// analysis then ends here, by that signal, what the steps before it made
// left whole.
void step(const char* what) {
  pauseBeforeTheStep();
  tools::throwIfInterrupted();
  say("\n== " + std::string(what) + "\n");
}

// The step's exit status; one ended by a signal that was not sent on to it
// ends the analysis.
int statusOf(const tools::ChildEnding& ending) {
  if (!ending.exited()) throw std::runtime_error(ending.failure());
  return ending.status;
}

void require(int status, const std::string& what) {
  if (status != 0) throw std::runtime_error(what + " ended with status " + std::to_string(status));
}

std::vector<std::string> refitArguments(const AnalyseCommand& c) {
  std::vector<std::string> a{"--log", std::string(runfiles::CONSOLE_CAPTURE)};
  if (c.neff) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", *c.neff);
    a.insert(a.end(), {"--neff", text});
  }
  a.insert(a.end(), {"--calibrate", std::to_string(c.copies), "--progress"});
  if (c.jobs) a.insert(a.end(), {"--jobs", std::to_string(*c.jobs)});
  if (c.prepare.line.surfaceGuide) a.push_back("--surface");
  return a;
}

std::string filesText(const fs::path& dir) {
  return "\nFiles in " + dir.string() + ":" + R"(
  prepare.json  how the line was cut, averaged, cleaned, cropped and binned,
                and the advice; positions.reported_offset_um leads wgindex's x
                back to the measurement's coordinate
  xdat, dfield.dat, answers.txt   the run as wgindex read it
  console.txt, dfiel.dat, splin.dat, indy.dat   what wgindex wrote
  refit.txt, refit.json   the refitted and calibrated Gaussian guide, the
                level of n(x): given, estimated with its 1-sigma, or
                undetermined (then --neff N gives it), the self-check of the
                guide's modes against the line, and n at the surface for a
                guide under air
  profile.csv   x_um,delta,n,n_sigma,trusted,delta_sigma,x_program_um:
                n(x) and delta = n(x) - neff in the measurement's coordinate
                with their 1-sigma bands (n empty where the level is
                undetermined); read only the rows with trusted = 1
  profile.svg   the picture: amplitude, reconstructed index difference, n(x)
)";
}

}  // namespace

int analyse(const AnalyseCommand& c) {
  const Programs programs;
  // A signal is sent on to the step that runs; the tool dies of it after.
  const tools::InterruptionGuard stepEnded;
  const fs::path& dir = c.prepare.directory;

  if (!c.neff) {
    say("note: without --neff the level of n(x) (its neff) comes only from what the data back: the mode's\n"
        "decay into the substrate, and the refit's baseline, each with a 1-sigma from the calibration's\n"
        "copies; where neither gives it to a tenth of dn, profile.csv holds delta (n(x) - neff) with its\n"
        "band and leaves n empty. A measured neff (a prism coupler) always gives the level: --neff N\n");
  }
  step("wgindex-prepare: the run directory from the source");
  const int prepared = statusOf(tools::runChild(tools::ChildRun(programs.prepare, c.prepareArguments)));
  if (prepared != 0) {
    std::fprintf(stderr, "wgindex-analyse: wgindex-prepare ended with status %d; nothing was run\n", prepared);
    return prepared == 2 ? 2 : 1;
  }

  step("wgindex: the reconstruction");
  tools::ChildRun reconstruction(programs.program, {}, dir);
  reconstruction.input = runfiles::ANSWERS;
  reconstruction.output = tools::ChildOutput::replacing(runfiles::CONSOLE_CAPTURE);
  require(statusOf(tools::runChild(reconstruction)),
          "wgindex (see " + (dir / runfiles::CONSOLE_CAPTURE).string() + ")");

  step("wgindex-refit: the refit, its calibration and profile.csv");
  tools::ChildRun refit(programs.refit, refitArguments(c), dir);
  refit.output = tools::ChildOutput::replacing(REFIT_REPORT);
  const int refitted = statusOf(tools::runChild(refit));
  const std::string report = runfiles::fileText(dir / REFIT_REPORT, REFIT_REPORT);
  // A report that failed before it was written leaves refit.txt empty: the
  // refit's own message, on standard error above, is then the one to read.
  require(refitted, report.empty() ? std::string("wgindex-refit (its message is above)")
                                   : "wgindex-refit (see " + (dir / REFIT_REPORT).string() + ")");
  say(report);

  step("wgindex-plot: the picture");
  const tools::ChildRun plot(programs.plot, {"--log", std::string(runfiles::CONSOLE_CAPTURE)}, dir);
  require(statusOf(tools::runChild(plot)), "wgindex-plot");
  say(filesText(dir));
  return 0;
}

}  // namespace wgindex::analyse
