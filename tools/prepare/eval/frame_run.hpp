#pragma once
// One synthetic camera frame with its truth, through wgindex-prepare.
//
// runFrame writes the case's frame with wgindex-synth into a directory of its
// own below `scratch` and reads its frame_truth.txt; runs wgindex-prepare on
// it, as a user would with the pixel pitch, the wavelength, the substrate
// index, the surface of a guide under air (--surface U --surface-guide, U the
// surface's place in the frame's coordinate), the camera's bits where it has
// fewer than the file, and the band's middle line on the truth's line (so
// that a tilted stripe's axis lies where its truth's does); and reads what
// it made: prepare.json, xdat and dfield.dat, through the run's own readers.
// A tilted case also runs the same frame untilted (same seed: the same
// noise at every pixel), and a case with a second writer runs the frame as
// ImageMagick's convert re-encodes it.
//
// A refusal by wgindex-prepare is a result (its status and first line of
// standard error). A failure of wgindex-synth or convert, or files that cannot
// be read, throws std::runtime_error naming the program and why.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/prepare/eval/frame_cases.hpp"
#include "tools/synth/frame_truth.hpp"

namespace wgindex::evaluation {

struct FramePrograms {
  std::string synth;
  std::string prepare;
  std::string convert;  // empty where there is none: the second writer's frames are not made
};

// The run directory wgindex-prepare made, or why it made none.
struct PreparedFrame {
  int status = 0;
  std::string message;  // its first line of standard error, when it failed
  std::string json;     // prepare.json
  float dx = 0.0f;      // xdat's spacing
  std::vector<float> samples;  // dfield.dat, sample i at [i - 1]
  std::string dfieldText;      // as written, to compare writers byte for byte
  bool made() const { return status == 0; }
};

struct FrameRun {
  synth::FrameTruth truth;
  PreparedFrame prepared;
};

struct FrameResult {
  FrameCase setup;
  std::string failure;  // empty when the case ran
  FrameRun frame;
  std::optional<FrameRun> untilted;         // tilted kinds
  std::optional<PreparedFrame> rewritten;   // kinds with a second writer, where convert is there
};

FrameResult runFrame(const FramePrograms& programs, const FrameCase& setup, const std::filesystem::path& scratch);

// wgindex-synth's and wgindex-prepare's arguments for a case, without the
// program, the directory and the files.
std::vector<std::string> synthArguments(const FrameCase& setup, bool tilted);
std::vector<std::string> prepareArguments(const FrameCase& setup, const synth::FrameTruth& truth);

// The convert on PATH, or empty.
std::string convertProgram();

}  // namespace wgindex::evaluation
