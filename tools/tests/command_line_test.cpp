// Every tool fed the same bad usages, and -h, --help and --version: the same
// words and the same exit status from each (tools/common/command_line.hpp
// states them), nothing on standard output for a refusal, and nothing
// written where it runs. And the run directory, read by the tools that read
// one as DIR, as --dir (the old spelling of advise and plot), or by default
// the current directory: the same answer every way.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"

namespace wgindex::testing {
namespace {

namespace fs = std::filesystem;

const fs::path EXAMPLE = fs::path(WGINDEX_SOURCE_DIR) / "examples" / "buried-crystal";

struct Tool {
  const char* name;  // as it names itself
  std::string program;
  std::vector<std::string> positionals;  // all it takes: one more is one too many
  std::vector<std::string> twice;        // an option given twice, its name first
  const char* valued;                    // an option that takes a value
  const char* number;                    // one whose value is a number; nullptr: none
  const char* numberKind;                // "a finite number" or "a whole number"
};

std::vector<Tool> tools() {
  std::vector<Tool> t = {
      {"wgindex-synth", WGINDEX_SYNTH_PROGRAM, {"run"}, {"--surface", "--surface"}, "--seed", "--dn", "a finite number"},
      {"wgindex-advise", WGINDEX_ADVISE_PROGRAM, {"run"}, {"--field", "--field"}, "--dir", nullptr, ""},
      {"wgindex-plot", WGINDEX_PLOT_PROGRAM, {"run"}, {"--log", "a", "--log", "b"}, "--output", nullptr, ""},
      {"wgindex-refit", WGINDEX_REFIT_PROGRAM, {"run"}, {"--surface", "--surface"}, "--log", "--nsub",
       "a finite number"},
  };
#ifdef WGINDEX_PREPARE_PROGRAM
  t.push_back({"wgindex-prepare", WGINDEX_PREPARE_PROGRAM, {"frame.tif", "run"}, {"--cut", "rows", "--cut", "rows"},
               "--pixel", "--lambda", "a finite number"});
  // Its own options and prepare's, read as one command line.
  t.push_back({"wgindex-analyse", WGINDEX_ANALYSE_PROGRAM, {"frame.tif", "run"}, {"--copies", "3", "--copies", "3"},
               "--neff", "--copies", "a whole number"});
#endif
#ifdef WGINDEX_ADVICE_EVALUATION_PROGRAM
  t.push_back({"advice_evaluation", WGINDEX_ADVICE_EVALUATION_PROGRAM, {"build"}, {"--curves", "--curves"}, "--jobs",
               "--jobs", "a whole number"});
#endif
#ifdef WGINDEX_FRAME_EVALUATION_PROGRAM
  t.push_back({"frame_evaluation", WGINDEX_FRAME_EVALUATION_PROGRAM, {"build"}, {"--set", "check", "--set", "check"},
               "--kind", "--jobs", "a whole number"});
#endif
  return t;
}

// The version the program itself gives, after its name.
std::string projectVersion() {
  const fs::path dir = makeScratchDirectory();
  const ProgramResult r = runProgram(dir, "", {"--version"});
  fs::remove_all(dir);
  const std::string head = "wgindex ";
  return r.out.rfind(head, 0) == 0 ? r.out.substr(head.size()) : "(no version from wgindex: " + r.out + ")";
}

struct Usage {
  const char* name;
  // The arguments for a tool, and what it then says after "NAME: ", or on
  // standard output for an answer (status 0).
  std::vector<std::string> (*arguments)(const Tool&);
  std::string (*words)(const Tool&);
  int status;
};

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Usage USAGES[] = {
    {"UnknownOption", [](const Tool&) { return std::vector<std::string>{"--bogus"}; },
     [](const Tool&) { return std::string("unknown option '--bogus'"); }, 2},
    {"OptionTwice", [](const Tool& t) { return t.twice; },
     [](const Tool& t) { return t.twice[0] + " is given twice"; }, 2},
    {"ValueMissing", [](const Tool& t) { return std::vector<std::string>{t.valued}; },
     [](const Tool& t) { return std::string(t.valued) + " needs a value"; }, 2},
    {"BadNumber", [](const Tool& t) { return std::vector<std::string>{t.number, "1x"}; },
     [](const Tool& t) { return std::string(t.number) + " needs " + t.numberKind + ", not '1x'"; }, 2},
    {"ExtraArgument", [](const Tool& t) { return plus(t.positionals, {"extra"}); },
     [](const Tool&) { return std::string("unexpected argument 'extra'"); }, 2},
    {"ShortHelp", [](const Tool&) { return std::vector<std::string>{"-h"}; },
     [](const Tool& t) { return "Usage: " + std::string(t.name) + " "; }, 0},
    {"Help", [](const Tool&) { return std::vector<std::string>{"--help"}; },
     [](const Tool& t) { return "Usage: " + std::string(t.name) + " "; }, 0},
    {"Version", [](const Tool&) { return std::vector<std::string>{"--version"}; },
     [](const Tool& t) { return std::string(t.name) + " " + projectVersion(); }, 0},
};

class EveryTool : public ::testing::TestWithParam<std::size_t> {};

TEST_P(EveryTool, AnswersTheSameUsagesInTheSameWordsWithTheSameStatus) {
  const Tool tool = tools()[GetParam()];
  for (const Usage& usage : USAGES) {
    if (std::string(usage.name) == "BadNumber" && tool.number == nullptr) continue;
    const fs::path dir = makeScratchDirectory();
    const ProgramResult r = runCommand(dir, "", plus({tool.program}, usage.arguments(tool)));
    EXPECT_EQ(r.status, usage.status) << tool.name << " " << usage.name << ": " << r.err;
    if (usage.status == 0) {
      EXPECT_EQ(r.out.rfind(usage.words(tool), 0), 0u) << tool.name << " " << usage.name << ": " << r.out;
      EXPECT_EQ(r.err, "") << tool.name << " " << usage.name;
    } else {
      const std::string name = tool.name;
      EXPECT_EQ(r.err, name + ": " + usage.words(tool) + "\nTry '" + name + " --help'.\n") << usage.name;
      EXPECT_EQ(r.out, "") << tool.name << " " << usage.name;
    }
    EXPECT_TRUE(fs::is_empty(dir)) << tool.name << " " << usage.name;
    fs::remove_all(dir);
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, EveryTool, ::testing::Range<std::size_t>(0, tools().size()),
                         [](const auto& info) {
                           std::string name = tools()[info.param].name;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

// The shipped example read from elsewhere: the answer of each spelling must
// be the one given where the run is. plot's picture goes beside the test.
TEST(RunDirectory, IsReadAlikeAsDirAsTheOldDirOptionAndAsTheCurrentDirectory) {
  const fs::path elsewhere = makeScratchDirectory();
  for (const std::string program : {WGINDEX_ADVISE_PROGRAM, WGINDEX_PLOT_PROGRAM}) {
    const bool plot = program == WGINDEX_PLOT_PROGRAM;
    std::vector<std::string> bytes;
    for (const auto& [where, arguments] : std::vector<std::pair<fs::path, std::vector<std::string>>>{
             {EXAMPLE, {}}, {elsewhere, {EXAMPLE.string()}}, {elsewhere, {"--dir", EXAMPLE.string()}}}) {
      const fs::path picture = elsewhere / "picture.svg";
      std::vector<std::string> argv = plus({program}, arguments);
      if (plot) argv = plus(argv, {"--output", picture.string()});
      const ProgramResult r = runCommand(where, "", argv);
      ASSERT_EQ(r.status, 0) << program << " " << arguments.size() << ": " << r.err;
      bytes.push_back(plot ? readFile(picture) : r.out);
      if (plot) fs::remove(picture);
    }
    EXPECT_EQ(bytes[1], bytes[0]) << program << " with DIR";
    EXPECT_EQ(bytes[2], bytes[0]) << program << " with --dir";
  }
  fs::remove_all(elsewhere);
}

// The refit writes in its run directory: DIR takes every file name there,
// --log's too, as running in it does.
TEST(RunDirectory, OfTheRefitHoldsEveryFileItNamesReadsAndWrites) {
  const fs::path scratch = makeScratchDirectory();
  for (const char* copy : {"here", "there"}) fs::copy(EXAMPLE, scratch / copy);
  const ProgramResult here = runCommand(scratch / "here", "", {WGINDEX_REFIT_PROGRAM, "--log", "console.txt"});
  const ProgramResult there = runCommand(scratch, "", {WGINDEX_REFIT_PROGRAM, "there", "--log", "console.txt"});
  ASSERT_EQ(here.status, 0) << here.err;
  ASSERT_EQ(there.status, 0) << there.err;
  EXPECT_EQ(there.out, here.out);
  for (const char* written : {"refit.json", "profile.csv"}) {
    EXPECT_EQ(readFile(scratch / "there" / written), readFile(scratch / "here" / written)) << written;
    EXPECT_FALSE(fs::exists(scratch / written)) << written;
  }
  const ProgramResult nowhere = runCommand(scratch, "", {WGINDEX_REFIT_PROGRAM, "nowhere", "--nsub", "2.2"});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_EQ(nowhere.err, "wgindex-refit: cannot enter the run directory nowhere: No such file or directory\n");
  fs::remove_all(scratch);
}

}  // namespace
}  // namespace wgindex::testing
