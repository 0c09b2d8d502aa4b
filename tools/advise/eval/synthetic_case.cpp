/*
 * Generates a noisy measurement with known truth, then measures how well wgindex recovers that
 * truth and what wgindex-advise suggests for it. makeCase comes first: it fills the directory, the
 * truth grid and the region that indexErrors relies on. The programs exchange data through files
 * of fixed names in the case's directory, so runs on one case must follow one another, while cases
 * in different directories are independent.
 */
#include "tools/advise/eval/synthetic_case.hpp"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "runfiles/dialogue.hpp"
#include "runfiles/file_text.hpp"
#include "runfiles/record_values.hpp"
#include "runfiles/run_answers.hpp"
#include "runfiles/run_files.hpp"
#include "runfiles/run_records.hpp"
#include "tools/advise/eval/process_run.hpp"
#include "tools/common/free_end_rule.hpp"
#include "tools/common/output_file.hpp"

namespace wgindex::evaluation {
namespace {

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> result;
  for (std::string w; in >> w;) result.push_back(w);
  return result;
}

// Why a program failed, from what it wrote on standard error.
std::string complaint(const SyntheticCase& run, const std::string& outputFile) {
  std::string text = fileText(run.directory / (outputFile + ".err"));
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // The leading colon lets callers append the result straight to their message; a silent program
  // adds nothing.
  return text.empty() ? "" : ": " + text;
}

// Nine significant digits are enough to tell any two 32-bit floats apart.
std::string realText(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

void readTruth(SyntheticCase& run) {
  std::istringstream in(fileText(run.directory / "truth.txt"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> w = words(line);
    // Five words starting with a digit make a grid row: number, position, a third column skipped
    // here, field and ideal index difference. Other lines of two or more words are key and value,
    // so "dx_um 0.5" becomes values["dx_um"] = "0.5"; a repeated key keeps its last value.
    if (w.size() == 5 && std::isdigit(static_cast<unsigned char>(w[0][0]))) {
      run.grid.push_back({std::stoi(w[0]), std::stod(w[1]), std::stod(w[3]), std::stod(w[4])});
    } else if (w.size() >= 2) {
      run.values[w[0]] = w[1];
    }
  }
  if (run.grid.empty()) throw std::runtime_error("truth.txt in " + run.directory.string() + " holds no grid");
}

// The region's grid points: true field at least REGION_FIELD of the peak, and
// FREE_END_SAMPLES spacings inside the first and last sample.
void findRegion(SyntheticCase& run) {
  const double dx = std::stod(run.values.at("dx_um"));
  // Sample i lies at i * dx, counted from 1. With dx 0.5 and npts 100 the samples span 0.5 to 50,
  // and each limit moves inwards from there.
  const double low = dx + tools::FREE_END_SAMPLES * dx;
  const double high = run.setup.guide.npts * dx - tools::FREE_END_SAMPLES * dx;
  for (const TruthPoint& p : run.grid) {
    if (p.x < low || p.x > high || p.field < REGION_FIELD) continue;
    // Grid points count from 1, so 0 can stand for "none found yet". A point below the field limit
    // between two that pass still lies inside the region.
    if (run.regionFirst == 0) run.regionFirst = p.k;
    run.regionLast = p.k;
  }
  // Fewer than four points from first to last is too few; this also catches an empty region, where
  // both ends are still 0.
  if (run.regionLast - run.regionFirst < 3) {
    throw std::runtime_error("the case " + std::string(run.setup.guide.name) + " has no region to judge");
  }
}

// The value a run reads from an answer's text.
float asTheRunReads(const std::string& text) {
  // The run's own reader does the conversion, so the answers carry the 32-bit value a run would
  // form from the same text.
  std::array<float, 1> value{};
  if (!runfiles::readValues(text, value)) throw std::runtime_error("a run cannot read the answer '" + text + "'");
  return value[0];
}

}  // namespace

std::vector<std::string> synthArguments(const CaseSetup& c) {
  const Guide& g = c.guide;
  std::vector<std::string> a = {"--lambda", realText(g.lambda), "--nsub",  realText(g.nSub),
                                "--dn",     realText(g.dn),     "--width", realText(g.width),
                                "--centre", realText(g.centre), "--dx",    realText(g.dx),
                                "--npts",   std::to_string(g.npts), "--noise", realText(c.noise),
                                "--seed",   std::to_string(c.seed)};
  // The range of answers.txt is never used here; given, the generator does not
  // refuse a noise level at which it finds no range of its own.
  a.insert(a.end(), {"--range", "1,4"});
  if (g.surface) a.push_back("--surface");
  if (g.field) a.push_back("--field");
  return a;
}

// The steps depend on each other: the directory must exist before a program can run in it, and
// findRegion needs the grid and the dx_um that readTruth stores.
SyntheticCase makeCase(const Programs& programs, const CaseSetup& setup, const std::filesystem::path& directory) {
  SyntheticCase run;
  run.setup = setup;
  run.directory = directory;
  std::filesystem::create_directories(directory);
  std::vector<std::string> argv = {programs.synth, directory.string()};
  for (const std::string& a : synthArguments(setup)) argv.push_back(a);
  if (runIn(directory, argv, "", ".synth") != 0) {
    throw std::runtime_error("wgindex-synth failed for " + std::string(setup.guide.name) + complaint(run, ".synth"));
  }
  readTruth(run);
  findRegion(run);
  return run;
}

IndexErrors indexErrors(const Programs& programs, const SyntheticCase& run, const std::string& s) {
  // Points nn1 + 1 to nn2 - 2 are reconstructed: the range reaches one point
  // before the region and two after it. The fit is stopped at its first question.
  runfiles::RunAnswers answers;
  answers.dataKind = runfiles::dataKindFor(run.setup.guide.field);
  answers.s = asTheRunReads(s);
  answers.increment = asTheRunReads(run.values.at("increment_um"));
  // For a region of 40 to 80 this gives nn1 = 39 and nn2 = 82, so points 40 to 80 are
  // reconstructed.
  answers.nn1 = run.regionFirst - 1;
  answers.nn2 = run.regionLast + 2;
  answers.goOn = {0};
  const std::string answerFile = ".answers-" + s;
  tools::writeWholeFile(run.directory / answerFile, runfiles::runAnswersText(answers), answerFile);
  if (runIn(run.directory, {programs.wgindex}, answerFile, ".console") != 0) {
    throw std::runtime_error("wgindex failed with s = " + s + " on " + std::string(run.setup.guide.name) +
                             complaint(run, ".console"));
  }
  // Reached only after a successful run; a failed one leaves its answers in the directory.
  std::filesystem::remove(run.directory / answerFile);
  const std::string_view indyName = runfiles::INDEX_PROFILE.name;
  const std::vector<runfiles::IndexRecord> indy =
      runfiles::readIndexProfile(runfiles::fileText(run.directory / indyName, indyName));
  const double dn = run.setup.guide.dn;
  double regionSum = 0.0;
  double coreSum = 0.0;
  int regionCount = 0;
  int coreCount = 0;
  for (std::size_t j = 0; j < indy.size(); ++j) {
    // The first record belongs to point nn1, one before the region, so the test below skips it.
    const int k = answers.nn1 + static_cast<int>(j);
    if (k < run.regionFirst || k > run.regionLast) continue;
    const TruthPoint& truth = run.grid.at(static_cast<std::size_t>(k - 1));
    // The record holds thousandths. With dn 0.01, a record of 9.5 against an ideal 0.01 gives
    // (0.0095 - 0.01) / 0.01 = -0.05, an error of 5 % of dn.
    const double error = (indy[j].deltaN1000 / 1000.0 - truth.ideal) / dn;
    regionSum += error * error;
    ++regionCount;
    if (truth.field >= CORE_FIELD) {
      coreSum += error * error;
      ++coreCount;
    }
  }
  // A short index profile would otherwise give a mean over part of the region; a region of 40 to
  // 80 must yield 41 points. The core count must not be zero because it divides below.
  if (regionCount != run.regionLast - run.regionFirst + 1 || coreCount == 0) {
    throw std::runtime_error("indy.dat of " + std::string(run.setup.guide.name) + " does not cover the region");
  }
  return {std::sqrt(regionSum / regionCount), std::sqrt(coreSum / coreCount)};
}

// The data kind must match the one the case was generated with, hence --field here as well.
AdvisorOutput adviseOn(const Programs& programs, const SyntheticCase& run) {
  std::vector<std::string> argv = {programs.advise};
  if (run.setup.guide.field) argv.push_back("--field");
  if (runIn(run.directory, argv, "", ".advice") != 0) {
    throw std::runtime_error("wgindex-advise failed on " + std::string(run.setup.guide.name) + complaint(run, ".advice"));
  }
  AdvisorOutput advice;
  std::istringstream out(fileText(run.directory / ".advice"));
  for (std::string line; std::getline(out, line);) {
    const std::vector<std::string> w = words(line);
    // s stays text, so indexErrors can be given exactly the digits the advisor printed.
    if (line.rfind("s = ", 0) == 0 && w.size() == 3) advice.s = w[2];
    // Without this line the noise stays 0, whereas a missing s is an error.
    if (line.rfind("Estimated noise: ", 0) == 0 && w.size() >= 3) advice.noise = std::stod(w[2]);
  }
  if (advice.s.empty()) throw std::runtime_error("wgindex-advise gave no s on " + std::string(run.setup.guide.name));
  return advice;
}

}  // namespace wgindex::evaluation
