#include "driver/run_description.hpp"

#include "numeric/floating_point.hpp"
#include "runfiles/run_description.hpp"
#include "runfiles/run_files.hpp"
#include "textio/run_error.hpp"
#include "textio/unit.hpp"

namespace wgindex {
namespace {

using runfiles::RunDescription;

// The run keeps the description in its own state; a value that is not read
// (a null value) keeps what the state held.
RunDescription heldIn(const RunState& run) {
  RunDescription d;
  d.dx = run.dx;
  d.guideDepth = run.guideDepth;
  d.npts = run.npts;
  d.lambda = run.lambda;
  d.nSub = run.nSub;
  for (int32_t j = 1; j <= 4; ++j) {
    d.start[static_cast<std::size_t>(j - 1)] = run.gaussParam(j);
    d.step[static_cast<std::size_t>(j - 1)] = run.gaussStep(j);
  }
  return d;
}

Unit& xdat() { return units().unit(runfiles::RUN_DESCRIPTION.unit); }

void endOnReadError(int error) {
  if (error != 0) runError(error, Statement::Read, xdat().name());
}

}  // namespace

void readRunHead(RunState& run) {
  RunDescription d = heldIn(run);
  endOnReadError(runfiles::readDescriptionHead(xdat(), d));
  run.dx = d.dx;
  run.guideDepth = d.guideDepth;
  run.npts = d.npts;
  run.lambda = d.lambda;
  run.nSub = d.nSub;
}

void readGaussStart(RunState& run) {
  RunDescription d = heldIn(run);
  endOnReadError(runfiles::readDescriptionStart(xdat(), d));
  for (int32_t j = 1; j <= 4; ++j) {
    run.gaussParam(j) = d.start[static_cast<std::size_t>(j - 1)];
    run.gaussStep(j) = d.step[static_cast<std::size_t>(j - 1)];
  }
}

void convertWidth(RunState& run) {
  const float widthStart = run.gaussParam(3);
  // The quotient stays extended as the first factor; the second is its stored
  // 32-bit value.
  const long double inverse = 1.0L / widthStart;
  run.gaussParam(3) = round32(inverse * round32(inverse));
  run.gaussStep(3) = round32(ext(run.gaussStep(3)) / widthStart / widthStart / widthStart);
}

}  // namespace wgindex
