// frame_evaluation: wgindex-prepare on synthetic camera frames with what a
// real camera adds (frame_cases.hpp), judged against their truth
// (frame_figures.hpp).
//
//   frame_evaluation BUILD_DIR [--set tuning|held-out|check] [--kind NAME] [--jobs N]
//
// Prints one row a case, grouped by kind: each column of frameColumns(), a
// number, or "n/a" where this build's prepare.json lacks the key it needs,
// "refused" where wgindex-prepare made no run (its reason follows the row),
// "-" where the figure does not apply to the kind; then what each column
// means and which keys were missing. The exit status is 1 when a case could
// not be run (a program other than wgindex-prepare failed: its line says
// which and why), 2 for bad usage.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/advise/eval/process_run.hpp"
#include "tools/prepare/eval/frame_cases.hpp"
#include "tools/prepare/eval/frame_figures.hpp"
#include "tools/prepare/eval/frame_run.hpp"

namespace wgindex::evaluation {
namespace {

struct Options {
  std::string build;
  std::string set = "held-out";
  std::string kind;  // all when empty
  int jobs = 8;
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--set" && i + 1 < argc) {
      o.set = argv[++i];
    } else if (a == "--kind" && i + 1 < argc) {
      o.kind = argv[++i];
    } else if (a == "--jobs" && i + 1 < argc) {
      o.jobs = std::max(1, std::atoi(argv[++i]));
    } else if (o.build.empty() && a.rfind("--", 0) != 0) {
      o.build = a;
    } else {
      throw std::invalid_argument("unknown argument '" + a + "'");
    }
  }
  if (o.build.empty()) throw std::invalid_argument("missing BUILD_DIR");
  if (frameCaseSet(o.set).empty()) throw std::invalid_argument("unknown set '" + o.set + "'");
  if (!o.kind.empty() && frameKind(o.kind) == nullptr) throw std::invalid_argument("unknown kind '" + o.kind + "'");
  return o;
}

std::vector<FrameResult> runAll(const FramePrograms& programs, const std::vector<FrameCase>& cases, int jobs) {
  const std::filesystem::path scratch = scratchDirectory("wgindex-frame-evaluation");
  std::vector<FrameResult> results(cases.size());
  forEachInParallel(cases.size(), jobs, [&](std::size_t i) { results[i] = runFrame(programs, cases[i], scratch); });
  std::filesystem::remove_all(scratch);
  return results;
}

constexpr int GUIDE_WIDTH = 24;
constexpr int CELL_WIDTH = 8;

std::string cell(const Column& c, const Figure& f) {
  if (!f.value) return f.none;
  if (c.decimals < 0) return *f.value != 0.0 ? "yes" : "no";
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", c.decimals, *f.value);
  return text;
}

// Why the case has no figures, after its row.
std::string note(const FrameResult& r) {
  if (!r.failure.empty()) return "FAILED: " + r.failure;
  std::string text;
  if (!r.frame.prepared.made()) text += "refused: " + r.frame.prepared.message;
  if (r.rewritten && !r.rewritten->made()) {
    text += std::string(text.empty() ? "" : "; ") + "second writer's file refused: " + r.rewritten->message;
  }
  return text;
}

void printTable(const std::vector<FrameResult>& results) {
  std::printf("%-*s %4s", GUIDE_WIDTH, "guide", "seed");
  for (const Column& c : frameColumns()) std::printf(" %*s", CELL_WIDTH, c.heading);
  std::printf("\n");
  std::set<std::string> missing;
  for (const FrameKind& kind : frameKinds()) {
    bool header = false;
    for (const FrameResult& r : results) {
      if (std::string(r.setup.kind.name) != kind.name) continue;
      if (!header) std::printf("%s\n", kind.name);
      header = true;
      std::printf("  %-*s %4d", GUIDE_WIDTH - 2, r.setup.guide.guide.name, r.setup.seed);
      for (const Column& c : frameColumns()) {
        const Figure f = c.figure(r);
        if (!f.missingKey.empty()) missing.insert(f.missingKey);
        std::printf(" %*s", CELL_WIDTH, cell(c, f).c_str());
      }
      std::printf("\n");
      if (const std::string n = note(r); !n.empty()) std::printf("      %s\n", n.c_str());
    }
  }
  std::printf("\n");
  for (const Column& c : frameColumns()) std::printf("%-8s %s\n", c.heading, c.meaning);
  for (const std::string& key : missing) std::printf("n/a: prepare.json has no %s\n", key.c_str());
}

}  // namespace
}  // namespace wgindex::evaluation

int main(int argc, char** argv) {
  using namespace wgindex::evaluation;
  Options options;
  try {
    options = parse(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr,
                 "frame_evaluation: %s\nUsage: frame_evaluation BUILD_DIR [--set tuning|held-out|check] "
                 "[--kind NAME] [--jobs N]\n",
                 e.what());
    return 2;
  }
  const std::filesystem::path build = std::filesystem::absolute(options.build);
  const FramePrograms programs{(build / "wgindex-synth").string(), (build / "wgindex-prepare").string(),
                               convertProgram()};
  std::vector<FrameCase> cases = frameCaseSet(options.set);
  if (!options.kind.empty()) {
    std::erase_if(cases, [&](const FrameCase& c) { return c.kind.name != options.kind; });
  }
  const std::vector<FrameResult> results = runAll(programs, cases, options.jobs);
  std::printf("%s set: %zu frames%s\n", options.set.c_str(), results.size(),
              programs.convert.empty() ? "; no convert on PATH: the second writer's frames are not made" : "");
  printTable(results);
  const bool failed = std::any_of(results.begin(), results.end(), [](const FrameResult& r) { return !r.failure.empty(); });
  return failed ? 1 : 0;
}
