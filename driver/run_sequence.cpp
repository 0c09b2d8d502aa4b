/*
 * Carries one run from the first question to its end; the steps pass their results on through the
 * shared RunState, so their order matters.
 */
#include "driver/run_sequence.hpp"

#include "driver/fit_dialogue.hpp"
#include "driver/index_reconstruction.hpp"
#include "driver/profile_intake.hpp"
#include "driver/result_report.hpp"
#include "driver/run_description.hpp"
#include "driver/smoothing_step.hpp"
#include "numeric/floating_point.hpp"
#include "runfiles/dialogue.hpp"
#include "runfiles/reconstruction_rules.hpp"
#include "runfiles/run_files.hpp"
#include "textio/end_run.hpp"
#include "textio/read_free.hpp"
#include "textio/write_free.hpp"

namespace wgindex {
namespace {

void openDataFiles() {
  for (const runfiles::RunFile& file : runfiles::DATA_FILES) runfiles::openRunFile(file);
}

void askDataKind(RunState& run) {
  writeFree(runfiles::CONSOLE_OUTPUT, {IoItem::of(runfiles::DATA_KIND_QUESTION)});
  readFree(runfiles::CONSOLE_INPUT, {IoItem::into(run.dataKind)});
}

}  // namespace

void runSequence(RunState& run) {
  run.nParam = 4;
  runfiles::openRunFile(runfiles::RUN_DESCRIPTION);
  askDataKind(run);
  readRunHead(run);
  // Comes after the head of xdat, so a run that ends there leaves these files unopened.
  openDataFiles();
  // Needs lambda from readRunHead; rounded once, after the division: 6.28 / 0.5 gives 12.56.
  run.waveNumber = round32(ext(runfiles::TWO_PI_AS_USED) / run.lambda);
  readGaussStart(run);
  // Needs the w just read: 2 becomes 0.25.
  convertWidth(run);

  takeInProfile(run);
  // Overwrites run.dx with the answered increment, so uses of the xdat spacing belong before it.
  smoothRunProfile(run);
  reconstructIndex(run);
  fitRunProfile(run);
  reportResult(run);
  endRun();
}

}  // namespace wgindex
