#include "driver/run_sequence.hpp"

#include "driver/index_reconstruction.hpp"
#include "driver/profile_intake.hpp"
#include "driver/result_report.hpp"
#include "driver/run_description.hpp"
#include "fit/gauss_fit.hpp"
#include "smoothing/smooth_profile.hpp"
#include "textio/end_run.hpp"
#include "numeric/floating_point.hpp"
#include "textio/read_free.hpp"
#include "textio/unit.hpp"
#include "textio/write_free.hpp"

namespace wgindex {
namespace {

constexpr int CONSOLE = 6;
constexpr int CONSOLE_INPUT = 5;

// The wave number uses the 32-bit constant 6.28, not 2 pi: results of earlier
// runs were made that way.
constexpr float TWO_PI_AS_USED = 6.28f;

void openDataFiles() {
  units().openUnit(17, "dfiel.dat");
  units().openUnit(20, "dfield.dat");
  units().openUnit(21, "splin.dat");
  units().openUnit(18, "indy.dat");
}

void askDataKind(RunState& run) {
  writeFree(CONSOLE, {IoItem::of(std::string_view("the input data are intensities(1)/field(0)"))});
  readFree(CONSOLE_INPUT, {IoItem::into(run.dataKind)});
}

}  // namespace

void runSequence(RunState& run) {
  run.nParam = 4;
  units().openUnit(19, "xdat");
  askDataKind(run);
  readRunHead(run);
  openDataFiles();
  run.waveNumber = round32(ext(TWO_PI_AS_USED) / run.lambda);
  readGaussStart(run);
  convertWidth(run);

  takeInProfile(run);
  smoothProfile(run.npts, run.xPos, run.yMeas, run.xSmooth, run.ySmooth, run.dx, run.smoothCount);
  reconstructIndex(run);
  gaussFit(run.nParam, FitData{MisfitData{run.nn1, run.nn2, run.xSmooth, run.deltaN},
                               run.gaussParam, run.gaussStep, run.chi2});
  reportResult(run);
  endRun();
}

}  // namespace wgindex
