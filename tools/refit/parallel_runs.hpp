#pragma once
// The calibration's copies run side by side: each is a run of the program of
// its own, in a scratch directory of its own, and its refit touches nothing
// another copy holds.
//
// availableCores() is the number of processors this process may run on (its
// affinity mask, as taskset and container limits set it), at least 1.
//
// runEach(count, jobs, task, finished) calls task(k) once for every k from 0
// to count − 1, on up to `jobs` threads at once (never more than count, nor
// MAX_WAITED_CHILDREN: each thread waits for a child of its own), handing out
// k in increasing order. After each task it calls finished(done), done the
// tasks ended so far, on one thread at a time. The calling thread works too;
// a thread that cannot be started leaves its share to the others. A task's
// throw (any exception, or Interrupted) stops the handing out; once the tasks
// under way have ended, the throw of the lowest k is passed on. Since every
// k below a handed-out one was handed out before it, that is the throw the
// tasks run one after another would have ended with, as long as each task's
// outcome depends on its k alone.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace wgindex::refit {

int32_t availableCores();

void runEach(std::size_t count, int32_t jobs, const std::function<void(std::size_t)>& task,
             const std::function<void(std::size_t)>& finished);

}  // namespace wgindex::refit
