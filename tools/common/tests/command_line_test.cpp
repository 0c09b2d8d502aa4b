// The one reading of a tool's command line: what it takes, in which order,
// and the refusals that name the argument. The wording each tool shows is
// checked on the built tools (tools/tests/command_line_test.cpp).

#include "tools/common/command_line.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/tool_errors.hpp"

namespace wgindex::tools {
namespace {

std::string refusal(const std::function<void()>& read) {
  try {
    read();
  } catch (const UsageError& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(OptionValues, NumbersAreWholeTextsInRange) {
  EXPECT_EQ(finiteNumber("--dx", "0.2"), 0.2);
  EXPECT_EQ(finiteNumber("--centre", "-1e-3"), -0.001);
  EXPECT_EQ(wholeNumber("--seed", "-7"), -7);
  EXPECT_EQ(wholeNumberWithin("--copies", "10000", 2, 10000), 10000);
  EXPECT_EQ(numberAbove("--nsub", "1.0001", 1.0), 1.0001);
  const struct {
    std::function<void()> read;
    const char* refusal;
  } refused[] = {
      {[] { finiteNumber("--dx", ""); }, "--dx needs a finite number, not ''"},
      {[] { finiteNumber("--dx", "0.2um"); }, "--dx needs a finite number, not '0.2um'"},
      {[] { finiteNumber("--dx", "1e400"); }, "--dx needs a finite number, not '1e400'"},
      {[] { finiteNumber("--dx", "nan"); }, "--dx needs a finite number, not 'nan'"},
      {[] { finiteNumber("--dx", "inf"); }, "--dx needs a finite number, not 'inf'"},
      {[] { wholeNumber("--npts", "200.5"); }, "--npts needs a whole number, not '200.5'"},
      {[] { wholeNumber("--npts", "2e3"); }, "--npts needs a whole number, not '2e3'"},
      {[] { wholeNumber("--seed", "99999999999999999999"); }, "--seed needs a whole number, not '99999999999999999999'"},
      {[] { wholeNumberWithin("--copies", "1", 2, 10000); }, "--copies must lie between 2 and 10000, not 1"},
      {[] { wholeNumberWithin("--copies", "10001", 2, 10000); }, "--copies must lie between 2 and 10000, not 10001"},
      {[] { numberAbove("--nsub", "1", 1.0); }, "--nsub must be above 1, not 1"},
      {[] { numberAbove("--pixel", "nan", 0.0); }, "--pixel needs a finite number, not 'nan'"},
  };
  for (const auto& r : refused) EXPECT_EQ(refusal(r.read), r.refusal);
}

TEST(OptionValues, ListsWordsAndNamesAreCountedWithTheirEmptyParts) {
  EXPECT_EQ(commaList("--range", "10,400", 2), (std::vector<std::string>{"10", "400"}));
  EXPECT_EQ(commaList("--start", "0,,5,", 4), (std::vector<std::string>{"0", "", "5", ""}));
  EXPECT_EQ(refusal([] { commaList("--range", "10,400,", 2); }),
            "--range needs 2 comma-separated values, not '10,400,'");
  EXPECT_EQ(choice("--set", "held-out", {"check", "tuning", "held-out"}), 2u);
  EXPECT_EQ(refusal([] { choice("--set", "Check", {"check", "tuning", "held-out"}); }),
            "--set needs check, tuning or held-out, not 'Check'");
  EXPECT_EQ(refusal([] { choice("--cut", "", {"rows", "columns"}); }), "--cut needs rows or columns, not ''");
  EXPECT_EQ(refusal([] { nonEmpty("--log", "", "a file name"); }), "--log needs a file name, not ''");
}

// A tool of the shapes the companion tools have: a required SOURCE, the run
// directory with its old spelling, a flag, a valued option and a required one.
struct Example {
  std::string source;
  std::filesystem::path directory = ".";
  bool field = false;
  std::optional<double> dn;
  std::string log;
  CommandLine line{"wgindex-test", "Usage: wgindex-test SOURCE [DIR]\n"};

  Example() {
    line.positional("SOURCE", [this](const std::string& v) { source = v; });
    runDirectory(line, directory, RunDirectory::Read);
    line.synonym("--dir", "DIR");
    line.flag("--field", field);
    line.valued("--dn", [this](const std::string& o, const std::string& v) { dn = finiteNumber(o, v); });
    line.valued("--log", [this](const std::string&, const std::string& v) { log = v; }, Presence::Required);
  }
};

TEST(CommandLine, TakesOptionsAnywhereAndAValueWhateverItHolds) {
  Example e;
  ASSERT_TRUE(e.line.read({"--dn", "-1e-3", "frame.tif", "--log", "--field", "run"}));
  EXPECT_EQ(e.source, "frame.tif");
  EXPECT_EQ(e.directory, "run");
  EXPECT_EQ(e.dn, -1e-3);
  EXPECT_EQ(e.log, "--field");  // the value of --log, not the flag
  EXPECT_FALSE(e.field);
  EXPECT_TRUE(e.line.given("DIR"));
  EXPECT_FALSE(e.line.given("--field"));
}

TEST(CommandLine, ReadsTheRunDirectoryBareOrThroughItsOldSpellingAndDefaultsToTheCurrentOne) {
  Example bare, old, none;
  ASSERT_TRUE(old.line.read({"--dir", "run", "--log", "c.txt", "frame.tif"}));
  EXPECT_EQ(old.source, "frame.tif");  // --dir is DIR's, so the bare argument is SOURCE
  EXPECT_EQ(old.directory, "run");
  ASSERT_TRUE(none.line.read({"frame.tif", "--log", "c.txt"}));
  EXPECT_EQ(none.directory, ".");
  EXPECT_FALSE(none.line.given("DIR"));
}

TEST(CommandLine, RefusesInTheWordsOfItsHeader) {
  const struct {
    std::vector<std::string> arguments;
    const char* refusal;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--field", "--field"}, "--field is given twice"},
      {{"--dn", "1", "--dn", "1"}, "--dn is given twice"},
      {{"--log"}, "--log needs a value"},
      {{"--dn", "x"}, "--dn needs a finite number, not 'x'"},
      {{"a", "b", "c"}, "unexpected argument 'c'"},
      {{"a", "b", "--dir", "c"}, "DIR is given twice"},
      {{"--dir", "c", "a", "b"}, "unexpected argument 'b'"},
      {{"a", ""}, "DIR needs a directory, not ''"},
      {{}, "missing SOURCE"},
      {{"a"}, "missing --log"},
  };
  for (const auto& c : cases) {
    Example e;
    EXPECT_EQ(refusal([&] { e.line.read(c.arguments); }), c.refusal) << c.arguments.size();
  }
}

TEST(CommandLine, NamesEveryMissingPositionalTogether) {
  CommandLine line("wgindex-test", "");
  line.positional("SOURCE", [](const std::string&) {});
  line.positional("DIR", [](const std::string&) {});
  EXPECT_EQ(refusal([&] { line.read({}); }), "missing SOURCE and DIR");
}

TEST(CommandLine, HelpAndVersionAnswerWhereTheyStandWithoutReadingFurther) {
  for (const char* ask : {"-h", "--help", "--version"}) {
    Example e;
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    const bool run = e.line.read({"--field", ask, "--bogus", "--field"});
    std::fflush(stdout);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(run) << ask;
    EXPECT_TRUE(e.field) << ask;  // read before it
    EXPECT_EQ(out, std::string(ask) == "--version" ? "wgindex-test " WGINDEX_VERSION "\n"
                                                   : "Usage: wgindex-test SOURCE [DIR]\n");
  }
  Example e;
  EXPECT_EQ(refusal([&] { e.line.read({"--bogus", "--help"}); }), "unknown option '--bogus'");
}

TEST(CommandLine, HandsOnTheArgumentsWithoutTheOptionsNamedAndTheirValues) {
  Example e;
  ASSERT_TRUE(e.line.read({"frame.tif", "--log", "--dn", "--dn", "2", "--field", "run"}));
  // "--dn" as the value of --log is not the option --dn.
  EXPECT_EQ(e.line.argumentsWithout({"--dn"}), (std::vector<std::string>{"frame.tif", "--log", "--dn", "--field", "run"}));
  EXPECT_EQ(e.line.argumentsWithout({"--log", "--field"}), (std::vector<std::string>{"frame.tif", "--dn", "2", "run"}));
}

}  // namespace
}  // namespace wgindex::tools
