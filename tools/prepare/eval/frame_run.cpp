/*
 * Makes one synthetic frame, prepares it and gathers what the figures need, by running the
 * programs in a directory of the case's own. runFrame drives it: frameRun has wgindex-synth write
 * the image and its truth, then prepare runs wgindex-prepare on the image and reads its run back.
 * Kinds that ask for it get an untilted twin or a second run on the image rewritten by convert. A
 * refusal by wgindex-prepare is a result and is kept with its message, while a failure of another
 * program is thrown and ends up in the case's `failure`.
 */
#include "tools/prepare/eval/frame_run.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "runfiles/measured_samples.hpp"
#include "runfiles/prepare_record.hpp"
#include "runfiles/run_description.hpp"
#include "tools/advise/eval/process_run.hpp"

namespace wgindex::evaluation {
namespace {

namespace fs = std::filesystem;

constexpr const char* FRAME_FILE = "frame.tif";
constexpr const char* REWRITTEN_FILE = "rewritten.tif";

std::string text(double v) {
  char t[40];
  std::snprintf(t, sizeof t, "%.9g", v);
  return t;
}

// Without a line break find gives npos, and substr then returns the whole text; an empty text
// stays empty.
std::string firstLine(const std::string& s) {
  std::string line = s.substr(0, s.find('\n'));
  return line;
}

// Runs a program that must succeed, in dir.
void runOrThrow(const fs::path& dir, const std::vector<std::string>& argv, const std::string& what) {
  const int status = runIn(dir, argv, "", what + ".out");
  if (status != 0) {
    throw std::runtime_error(what + " failed with status " + std::to_string(status) + ": " +
                             firstLine(fileText(dir / (what + ".out.err"))));
  }
}

// The run directory is named after the image, run-frame or run-rewritten, so both runs fit in one
// case directory. A refusal returns early with only the status and message set; samples, dx and
// json must not be read unless made() holds.
PreparedFrame prepare(const FramePrograms& programs, const FrameCase& setup, const synth::FrameTruth& truth,
                      const fs::path& dir, const std::string& image) {
  const fs::path run = dir / ("run-" + fs::path(image).stem().string());
  std::vector<std::string> argv{programs.prepare, image, run.filename().string()};
  for (const std::string& a : prepareArguments(setup, truth)) argv.push_back(a);
  PreparedFrame p;
  p.status = runIn(dir, argv, "", run.filename().string() + ".out");
  if (!p.made()) {
    p.message = firstLine(fileText(dir / (run.filename().string() + ".out.err")));
    return p;
  }
  p.json = fileText(run / "prepare.json");
  const runfiles::RunDescription xdat = runfiles::readRunDescription(fileText(run / "xdat"));
  // Checks that the record belongs to this run before its positions are used with the samples.
  runfiles::requirePrepareRecordOfRun(p.json, xdat);
  p.dx = xdat.dx;
  p.dfieldText = fileText(run / "dfield.dat");
  p.samples = runfiles::readMeasuredSamples(p.dfieldText, xdat.npts).values;
  return p;
}

// The truth is read before prepare is called, since prepare's arguments need the truth line from
// it.
FrameRun frameRun(const FramePrograms& programs, const FrameCase& setup, const fs::path& dir, bool tilted) {
  fs::create_directories(dir);
  std::vector<std::string> argv{programs.synth, ".", "--image", FRAME_FILE};
  for (const std::string& a : synthArguments(setup, tilted)) argv.push_back(a);
  runOrThrow(dir, argv, "wgindex-synth");
  FrameRun run;
  run.truth = synth::readFrameTruth(dir / "frame_truth.txt");
  run.prepared = prepare(programs, setup, run.truth, dir, FRAME_FILE);
  return run;
}

}  // namespace

// Options whose value is zero are left out. `tilted` affects nothing but --tilt: the twin has the
// same seed and the same other arguments.
std::vector<std::string> synthArguments(const FrameCase& setup, bool tilted) {
  const Guide& g = setup.guide.guide;
  const FrameKind& k = setup.kind;
  std::vector<std::string> a = {"--lambda", text(g.lambda), "--nsub",    text(g.nSub),   "--dn",
                                text(g.dn), "--width",      text(g.width), "--centre", text(g.centre),
                                "--dx",     text(g.dx),     "--npts",    std::to_string(g.npts),
                                "--first-x", text(setup.guide.firstX), "--lines",  std::to_string(FRAME_LINES),
                                "--envelope", text(FRAME_ENVELOPE), "--integrate",
                                "--noise",  text(k.read),   "--seed",    std::to_string(setup.seed)};
  if (g.surface) a.push_back("--surface");
  if (k.vertical) a.push_back("--vertical");
  a.insert(a.end(), {"--dark", text(k.cameraBits != 0 ? FRAME_DARK_12_BIT : FRAME_DARK)});
  if (k.cameraBits != 0) a.insert(a.end(), {"--camera-bits", std::to_string(k.cameraBits)});
  if (k.shot != 0.0) a.insert(a.end(), {"--shot", text(k.shot)});
  if (tilted && k.tiltDeg != 0.0) a.insert(a.end(), {"--tilt", text(k.tiltDeg)});
  if (k.gradient != 0.0) a.insert(a.end(), {"--gradient", text(k.gradient)});
  if (k.hotPixels) {
    a.insert(a.end(), {"--hot-pixels", std::to_string(HOT_PIXELS), "--hot-top", std::to_string(HOT_PIXELS_AT_TOP),
                       "--hot-clear", text(setup.guide.clearFrom) + "," + text(setup.guide.clearTo)});
  }
  return a;
}

// Of the truth only the line's number is handed over; angle, noise and background are left for
// wgindex-prepare to find. A firstX of -1.5 gives --surface 1.5.
std::vector<std::string> prepareArguments(const FrameCase& setup, const synth::FrameTruth& truth) {
  const Guide& g = setup.guide.guide;
  std::vector<std::string> a = {"--lambda", text(g.lambda), "--nsub", text(g.nSub), "--pixel", text(g.dx),
                                "--line",   std::to_string(truth.truthLine)};
  // Pixel k lies at u = k * pitch in the frame's coordinate: the surface x = 0 at u = -firstX.
  if (g.surface) a.insert(a.end(), {"--surface", text(-setup.guide.firstX), "--surface-guide"});
  if (setup.kind.cameraBits != 0) a.insert(a.end(), {"--camera-bits", std::to_string(setup.kind.cameraBits)});
  return a;
}

// Searches PATH in order and returns the first executable match. An empty string, also when PATH
// is unset, makes runFrame skip the second writer.
std::string convertProgram() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // An empty entry in PATH means the current directory.
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / "convert";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

// Catches what the steps throw, so one broken case does not stop the others; parts filled before
// the exception stay in the result.
FrameResult runFrame(const FramePrograms& programs, const FrameCase& setup, const fs::path& scratch) {
  FrameResult result;
  result.setup = setup;
  // Guide, kind and seed together name the directory, so cases that differ in any of them can run
  // at once under one scratch directory.
  const fs::path dir = scratch / (std::string(setup.guide.guide.name) + "-" + setup.kind.name + "-" +
                                  std::to_string(setup.seed));
  try {
    result.frame = frameRun(programs, setup, dir, true);
    if (setup.kind.untiltedTwin()) result.untilted = frameRun(programs, setup, dir / "untilted", false);
    if (!setup.kind.rewrite.empty() && !programs.convert.empty()) {
      std::vector<std::string> argv{programs.convert, FRAME_FILE};
      argv.insert(argv.end(), setup.kind.rewrite.begin(), setup.kind.rewrite.end());
      argv.push_back(REWRITTEN_FILE);
      runOrThrow(dir, argv, "convert");
      // Rewriting changes the file and not the scene, so the first frame's truth serves for the
      // arguments here too.
      result.rewritten = prepare(programs, setup, result.frame.truth, dir, REWRITTEN_FILE);
    }
  } catch (const std::exception& e) {
    result.failure = e.what();
  }
  // Reached after a failure as well, and takes the untilted twin's directory with it, since that
  // lies inside.
  fs::remove_all(dir);
  return result;
}

}  // namespace wgindex::evaluation
