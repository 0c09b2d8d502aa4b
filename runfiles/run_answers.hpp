#pragma once
// answers.txt, the operator's answers to the run's questions, read as the
// run's console reads them: one free-form statement per answer, so whatever
// follows a value on its line is dropped and empty lines are skipped while a
// value is awaited. In the order the run asks (dialogue.hpp):
//   the data kind   an integer, 1 for intensities
//   s               a real
//   the increment   a real, replacing the spacing from xdat
//   nn1, nn2        integers
//   go on           integers, one per question of the fit: 0 stops it
// A null answer leaves what the run held before it asked: 0 for the data
// kind, s, nn1 and nn2, xdat's spacing dx for the increment, 1 (go on) for a
// go-on question. Changing this breaks stored answer files and the scripts
// that write them.
//
// readRunAnswers reads the five answers of the reconstruction, then the go-on
// answers up to the first 0 (the run reads nothing after it) or the end of
// the text. Throws ReadFailure (an InputError, read_failure.hpp) naming the
// file, the line and the answer when one of the five is missing or one answer
// cannot be read. readReconstructionAnswers reads the five alone, as a run
// that ends before the fit's first question does.
//
// runAnswersText is the answers.txt a tool writes: every answer on a line of
// its own (LF ends), reals as value_text.hpp writes them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runfiles/input_error.hpp"

namespace wgindex::runfiles {

struct RunAnswers {
  int32_t dataKind = 0;
  float s = 0.0f;
  float increment = 0.0f;
  int32_t nn1 = 0;
  int32_t nn2 = 0;
  std::vector<int32_t> goOn;
  std::array<int, 5> lines{};  // where the five were read, from 1; not written
};

RunAnswers readRunAnswers(const std::string& text, float dx, std::string_view name);
RunAnswers readReconstructionAnswers(const std::string& text, float dx, std::string_view name);

std::string runAnswersText(const RunAnswers& a);

}  // namespace wgindex::runfiles
