/*
 * Starts companion programs as child processes with their streams tied to files, and spreads
 * independent jobs over threads. Those threads share nothing but a counter, so the work for each
 * index needs a directory or files of its own.
 */
#include "tools/advise/eval/process_run.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "tools/common/child_process.hpp"
#include "tools/common/interruption.hpp"

namespace wgindex::evaluation {
namespace {

// The status of a program that could not be started, as a shell gives it.
constexpr int NOT_STARTED = 127;

}  // namespace

int runIn(const std::filesystem::path& directory, const std::vector<std::string>& argv, const std::string& inputFile,
          const std::string& outputFile) {
  // An empty argv throws std::out_of_range here, outside the try below.
  tools::ChildRun run(argv.at(0), {argv.begin() + 1, argv.end()}, directory);
  run.input = inputFile.empty() ? "/dev/null" : inputFile;
  run.output = tools::ChildOutput::fresh(outputFile);
  run.error = tools::ChildOutput::fresh(outputFile + ".err");
  try {
    return tools::runChild(run).shellStatus();
  } catch (const std::runtime_error&) {
    return NOT_STARTED;
  }
}

std::string fileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// work must not let an exception out: one that leaves a thread's function ends the whole process.
void forEachInParallel(std::size_t count, int jobs, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next = 0;
  std::vector<std::thread> workers;
  // Each worker waits for a child of its own.
  const int threads = std::min(jobs, static_cast<int>(tools::MAX_WAITED_CHILDREN));
  for (int j = 0; j < threads; ++j) {
    workers.emplace_back([&] {
      // The atomic post-increment hands out each index once: with count 3 and two threads, 0 to 2
      // are worked on, and 3 and 4 end the loops.
      for (std::size_t i; (i = next++) < count;) work(i);
    });
  }
  for (std::thread& w : workers) w.join();
}

std::filesystem::path scratchDirectory(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp overwrites the X's in this buffer, so pattern holds the new directory's name
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory");
  return pattern;
}

}  // namespace wgindex::evaluation
