#pragma once
// One companion program or wgindex itself, run in a directory as an operator
// runs it (tools/common/child_process.hpp): standard input from a file there
// (or none), standard output into a file there and standard error into that
// file's name with ".err" appended, where a caller reads why a program
// failed. Safe to call from several threads at once.
//
// Returns the exit status, or 128 + the signal that ended the program, or 127
// when it could not be started.
//
// fileText is the text of a file, empty when it cannot be read.
//
// An evaluation's cases run side by side: forEachInParallel calls work(i) for
// every i below count on `jobs` threads, each taking the next i, and returns
// when all are done (at most MAX_WAITED_CHILDREN threads, each waiting for a
// child of its own); scratchDirectory makes a new directory of its own below
// the system's temporary one, named after `prefix` (std::runtime_error when
// it cannot).

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace wgindex::evaluation {

int runIn(const std::filesystem::path& directory, const std::vector<std::string>& argv, const std::string& inputFile,
          const std::string& outputFile);

std::string fileText(const std::filesystem::path& file);

void forEachInParallel(std::size_t count, int jobs, const std::function<void(std::size_t)>& work);
std::filesystem::path scratchDirectory(const std::string& prefix);

}  // namespace wgindex::evaluation
