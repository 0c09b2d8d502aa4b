// frame_evaluation: wgindex-prepare on synthetic camera frames with what a
// real camera adds (frame_cases.hpp), judged against their truth
// (frame_figures.hpp).
//
//   frame_evaluation BUILD_DIR [--set tuning|held-out|check] [--kind NAME] [--jobs N]
//
// (read as every tool reads its command line: tools/common/command_line.hpp)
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
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/advise/eval/process_run.hpp"
#include "tools/prepare/eval/frame_cases.hpp"
#include "tools/prepare/eval/frame_figures.hpp"
#include "tools/common/command_line.hpp"
#include "tools/common/run_tool.hpp"
#include "tools/prepare/eval/frame_run.hpp"

namespace wgindex::evaluation {
namespace {

constexpr const char* NAME = "frame_evaluation";

constexpr const char* HELP = R"(Usage: frame_evaluation BUILD_DIR [--set tuning|held-out|check] [--kind NAME]
                        [--jobs N]

Runs wgindex-prepare, built in BUILD_DIR, on synthetic camera frames with
what a real camera adds, and judges each prepared line against its truth:
one row a frame, grouped by the kind of frame.

Options:
  --set SET    the frames: tuning, held-out (default) or check
  --kind NAME  only the frames of this kind
  --jobs N     frames made and prepared at once, 1 to 1024; default 8
  -h, --help   show this text
  --version    show the version

Exit status: 0 when every frame was judged, 1 when a frame could not be made
or run (a program other than wgindex-prepare failed), 2 for bad usage.
)";

// Enough for any machine's cores.
constexpr long long MAX_JOBS = 1024;

struct Options {
  std::string build;
  std::string set = "held-out";
  std::string kind;  // all when empty
  int jobs = 8;
};

std::optional<Options> parse(const std::vector<std::string>& arguments) {
  Options o;
  tools::CommandLine line(NAME, HELP);
  line.positional("BUILD_DIR", [&o](const std::string& v) { o.build = tools::nonEmpty("BUILD_DIR", v, "a directory"); });
  line.valued("--set", [&o](const std::string& option, const std::string& v) {
    tools::choice(option, v, {"tuning", "held-out", "check"});
    o.set = v;
  });
  line.valued("--kind", [&o](const std::string& option, const std::string& v) {
    std::vector<std::string_view> kinds;
    for (const FrameKind& k : frameKinds()) kinds.emplace_back(k.name);
    tools::choice(option, v, kinds);
    o.kind = v;
  });
  line.valued("--jobs", [&o](const std::string& option, const std::string& v) {
    o.jobs = static_cast<int>(tools::wholeNumberWithin(option, v, 1, MAX_JOBS));
  });
  if (!line.read(arguments)) return std::nullopt;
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

int evaluationCommand(const std::vector<std::string>& arguments) {
  const std::optional<Options> parsed = parse(arguments);
  if (!parsed) return 0;
  const Options& options = *parsed;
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

}  // namespace
}  // namespace wgindex::evaluation

int main(int argc, char** argv) {
  using namespace wgindex;
  return tools::runTool(evaluation::NAME, argc, argv, evaluation::evaluationCommand);
}
