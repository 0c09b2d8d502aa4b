/*
 * Runs numbered tasks on several threads that share one counter behind a mutex. Each thread loops:
 * it takes the next number, runs the task unlocked, then records the end under the lock. The first
 * recorded throw closes the counter, so the loops run out, the threads are joined, and only then
 * is the stored throw passed on.
 */
#include "tools/refit/parallel_runs.hpp"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "tools/common/interruption.hpp"

namespace wgindex::refit {
namespace {

// The tasks' shared state: the next k to hand out, what has ended, and the
// lowest k's throw.
class Handout {
 public:
  Handout(std::size_t count, const std::function<void(std::size_t)>& task,
          const std::function<void(std::size_t)>& finished)
      : count_(count), task_(task), finished_(finished) {}

  // Runs tasks until none is left or one has thrown.
  void work() {
    for (std::size_t k = take(); k < count_; k = take()) {
      std::exception_ptr thrown;
      try {
        task_(k);
      } catch (...) {
        // An exception leaving a helper's thread function would terminate the process, so it is
        // carried to the calling thread as a pointer.
        thrown = std::current_exception();
      }
      end(k, thrown);
    }
  }

  // Reads thrown_ without the lock, so it may be called only after the helpers are joined.
  void rethrow() const {
    if (thrown_) std::rethrow_exception(thrown_);
  }

 private:
  std::size_t take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return thrown_ ? count_ : next_ < count_ ? next_++ : count_;
  }

  void end(std::size_t k, const std::exception_ptr& thrown) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // If task 5 throws first and task 3, still under way, throws later, 3 replaces 5; a later
    // throw from 7 would be dropped.
    if (thrown && (!thrown_ || k < thrownAt_)) {
      thrown_ = thrown;
      thrownAt_ = k;
    }
    ++done_;
    // Called with the lock held, so the counts arrive in rising order; a slow callback holds up
    // the other threads, and none is made from the first throw on.
    if (!thrown_ && finished_) finished_(done_);
  }

  const std::size_t count_;
  const std::function<void(std::size_t)>& task_;
  const std::function<void(std::size_t)>& finished_;
  std::mutex mutex_;
  std::size_t next_ = 0;
  std::size_t done_ = 0;
  std::exception_ptr thrown_;
  std::size_t thrownAt_ = 0;
};

}  // namespace

int32_t availableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
  return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

void runEach(std::size_t count, int32_t jobs, const std::function<void(std::size_t)>& task,
             const std::function<void(std::size_t)>& finished) {
  Handout handout(count, task, finished);
  // A jobs of 0 or less counts as 1; a count of 0 starts no helper, and the caller's own work()
  // returns at once.
  const std::size_t threads =
      std::min({count, static_cast<std::size_t>(std::max(jobs, 1)), tools::MAX_WAITED_CHILDREN});
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back([&handout] { handout.work(); });
    } catch (const std::system_error&) {
      break;  // the threads started, and this one, do the rest
    }
  }
  handout.work();
  for (std::thread& helper : helpers) helper.join();
  handout.rethrow();
}

}  // namespace wgindex::refit
