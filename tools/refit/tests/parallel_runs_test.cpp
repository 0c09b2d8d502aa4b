// The copies' tasks side by side: each run once, and a failure passed on as
// the tasks run one after another would have passed it on.

#include "tools/refit/parallel_runs.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace wgindex::refit {
namespace {

TEST(RunEach, RunsEveryTaskOnceAndCountsEachAsItEnds) {
  for (const int32_t jobs : {1, 4, 64}) {
    SCOPED_TRACE(jobs);
    std::vector<std::atomic<int>> runs(40);
    std::vector<std::size_t> counts;
    runEach(
        runs.size(), jobs, [&](std::size_t k) { ++runs[k]; }, [&](std::size_t done) { counts.push_back(done); });
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
    ASSERT_EQ(counts.size(), runs.size());
    for (std::size_t k = 0; k < counts.size(); ++k) EXPECT_EQ(counts[k], k + 1);
  }
}

TEST(RunEach, PassesOnTheFailureOfTheLowestTaskWhicheverFailedFirst) {
  // Task 3 fails late, task 7 at once: on four threads 7 fails first in time.
  std::vector<std::atomic<int>> runs(12);
  const auto task = [&](std::size_t k) {
    ++runs[k];
    if (k == 3) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      throw std::runtime_error("task 3");
    }
    if (k == 7) throw std::runtime_error("task 7");
  };
  try {
    runEach(runs.size(), 4, task, nullptr);
    FAIL() << "no failure passed on";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "task 3");
  }
  // Every task before the failing one ran, as it would one after another.
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(runs[k].load(), 1) << k;
}

}  // namespace
}  // namespace wgindex::refit
