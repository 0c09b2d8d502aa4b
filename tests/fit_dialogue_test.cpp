// The fit's dialogue on the console: what a report and the end show, and which
// answers to the go-on question let the search go on.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/fit_dialogue.hpp"
#include "driver/run_state.hpp"
#include "tests/support/console_session.hpp"
#include "tests/support/run_program.hpp"

namespace wgindex::testing {
namespace {

const std::string QUESTION = "are you willing to go on ? Y/1/,N/0/";

// Every position sits at the centre, so only x(1) + x(2) matters, and the
// profile is far above the start: the search makes pattern move after pattern
// move, each sweep adding 0.5 to the move it repeats. The 100th base point lies
// 0.5 (1 + 2 + ... + 100) = 2525 above the start, its pattern point 50 beyond.
std::unique_ptr<RunState> longClimb() {
  auto run = std::make_unique<RunState>();
  run->nParam = 4;
  run->nn1 = 1;
  run->nn2 = 2;
  for (int32_t i = 1; i <= 2; ++i) {
    run->xSmooth(i) = 5.0f;
    run->deltaN(i) = 2.0e6f;
  }
  const float start[4] = {1.0f, 1.0f, 1.0f, 5.0f};
  for (int32_t j = 1; j <= 4; ++j) {
    run->gaussParam(j) = start[j - 1];
    run->gaussStep(j) = 0.5f;
  }
  return run;
}

int countOf(const std::vector<std::string>& records, const std::string& record) {
  int n = 0;
  for (const std::string& r : records) n += r == record ? 1 : 0;
  return n;
}

// The misfit with the divisor m = nn2 - nn1 = 1, both residuals 2e6 - 2 b:
// sqrt(2 (2e6 - 2 b)^2) / 4e6, 0.705321 at the base point b = 2526 and
// 0.705285 at the pattern point b = 2576.
TEST(FitDialogue, AReportShowsThePatternPointAndTheBaseMisfitTheEndThePointItStoppedAt) {
  const auto run = longClimb();
  ConsoleSession console("0\n");
  fitRunProfile(*run);
  const std::vector<std::string> parameters = {"x( 1)=2576.00000", "x( 2)=2576.00000",
                                               "x( 3)=   1.00000", "x( 4)=   5.00000"};
  std::vector<std::string> expected = parameters;
  expected.push_back("the value of the hi2 function is    .70532");
  expected.push_back(QUESTION);
  expected.insert(expected.end(), parameters.begin(), parameters.end());
  expected.push_back("the value of the hi2 function is    .70529");
  expected.push_back("number of iterations 100");
  EXPECT_EQ(recordLines(console.finish()), expected);
}

TEST(FitDialogue, AnyAnswerButZeroGoesOnANullAnswerToo) {
  for (const char* answer : {"1", "2", "-1", ","}) {
    SCOPED_TRACE(answer);
    const auto run = longClimb();
    ConsoleSession console(std::string(answer) + "\n0\n");
    fitRunProfile(*run);
    // The run's fit keeps counting its moves from one fit to the next, so only
    // the questions tell how far each went: on after the first, stopped at the
    // second.
    const std::vector<std::string> records = recordLines(console.finish());
    EXPECT_EQ(countOf(records, QUESTION), 2);
  }
}

}  // namespace
}  // namespace wgindex::testing
