// wgindex-advise as scripts call it: options, exit status, and advice that the
// program takes as its answers.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/free_form_run.hpp"
#include "tests/support/run_program.hpp"
#include "tools/advise/tests/synthetic_mode.hpp"

namespace wgindex::advise {
namespace {

using wgindex::testing::makeScratchDirectory;
using wgindex::testing::ProgramResult;
using wgindex::testing::readFile;
using wgindex::testing::recordLines;
using wgindex::testing::runAsTheOperator;
using wgindex::testing::runCommand;
using wgindex::testing::runProgram;
using wgindex::testing::writeFile;
using wgindex::testing::writeInFreeForms;

// Takes the arguments by value so that the program's path can go in front of them without changing
// the caller's vector. The command is started for `dir`, so a test that passes no DIR argument is
// advised on `dir` itself.
ProgramResult advise(const std::filesystem::path& dir, std::vector<std::string> arguments = {}) {
  arguments.insert(arguments.begin(), WGINDEX_ADVISE_PROGRAM);
  return runCommand(dir, "", arguments);
}

// The newline that ends the text adds no empty last element, so a file of six answers gives six
// lines; an empty line in the middle stays as an empty string.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// The value after "key = " on a line that starts so.
std::string valueOf(const std::string& line, const std::string& key) {
  // Searching backwards from position 0 can match only at the start, so this is a prefix test:
  // with key "s", "s = 0.05" gives "0.05". A line that starts otherwise gives an empty string,
  // which the caller has to check.
  const std::string head = key + " = ";
  return line.rfind(head, 0) == 0 ? line.substr(head.size()) : "";
}

TEST(AdviseCommand, ExplainsItselfWithoutReadingAnything) {
  const ProgramResult r = advise(makeScratchDirectory(), {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: wgindex-advise [DIR] [--field]", 0), 0u);
  // The line break is part of the expected text, so rewrapping the help at this place fails the
  // test.
  EXPECT_NE(r.out.find("at least\n10 % of its peak"), std::string::npos);
  EXPECT_EQ(r.err, "");
}

// One bad command line. `name` becomes part of the test's name, so it may hold only letters,
// digits and underscores; `message` is the error text without the program's name before it and the
// hint after it.
struct Usage {
  const char* name;
  std::vector<std::string> arguments;
  std::string message;
};

class BadUsage : public ::testing::TestWithParam<Usage> {};

TEST_P(BadUsage, EndsWithStatusTwoAndNamesTheArgument) {
  // The scratch directory holds no measurement, so a command that read its files before judging
  // its arguments would report the missing xdat instead of the expected message.
  const ProgramResult r = advise(makeScratchDirectory(), GetParam().arguments);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "wgindex-advise: " + GetParam().message + "\nTry 'wgindex-advise --help'.\n");
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(Arguments, BadUsage,
                         ::testing::Values(Usage{"UnknownOption", {"--intensity"}, "unknown option '--intensity'"},
                                           Usage{"OptionTwice", {"--field", "--field"}, "--field is given twice"},
                                           Usage{"DirectoryEmpty", {"--dir", ""}, "DIR needs a directory, not ''"},
                                           Usage{"WriteWithCheck", {"--write", "--check"}, "--write and --check exclude each other"},
                                           Usage{"ForceWithoutWrite", {"--force"}, "--force needs --write"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both data files are missing here, and the expected message names xdat alone. Status 1 keeps a
// failed reading apart from the status 2 of bad usage.
TEST(AdviseCommand, EndsWithStatusOneWhenTheMeasurementIsMissing) {
  const ProgramResult r = advise(makeScratchDirectory());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "wgindex-advise: cannot read xdat: No such file or directory\n");
}

// The parameter is true for samples that are intensities and false for field amplitudes, which
// need --field.
class AdvisedRun : public ::testing::TestWithParam<bool> {};

TEST_P(AdvisedRun, GivesAnswersThatTheProgramRunsWith) {
  testing::SyntheticMode mode;
  mode.intensities = GetParam();
  mode.noise = 0.01;
  const MeasuredProfile profile = testing::syntheticProfile(mode);
  const auto dir = makeScratchDirectory();
  writeFile(dir / "xdat", testing::xdatText(profile));
  writeFile(dir / "dfield.dat", testing::dfieldText(profile));

  const ProgramResult advice = advise(dir, mode.intensities ? std::vector<std::string>{} : std::vector<std::string>{"--field"});
  ASSERT_EQ(advice.status, 0) << advice.err;
  const std::vector<std::string> out = lines(advice.out);
  // An assertion rather than an expectation, because the first three lines are indexed next.
  ASSERT_GE(out.size(), 3u);
  const std::string s = valueOf(out[0], "s");
  const std::string increment = valueOf(out[1], "increment");
  std::istringstream range(valueOf(out[2], "range"));
  // Both stay 0 if the range line is missing or has another form, and the check of their
  // difference below then stops the test.
  int nn1 = 0;
  int nn2 = 0;
  range >> nn1 >> nn2;
  ASSERT_FALSE(s.empty()) << out[0];
  EXPECT_EQ(increment, "0.04");  // a fifth of 0.2 um
  // A difference above 3 means at least five grid points, counting both ends; the run needs at
  // least four.
  ASSERT_GT(nn2 - nn1, 3) << out[2];
  // The range lies around the centre, 30 um, at grid point (30 - 0.2) / 0.04.
  EXPECT_LT(nn1, 745);
  EXPECT_GT(nn2, 745);
  EXPECT_NE(advice.out.find("Samples used: 300"), std::string::npos);
  EXPECT_NE(advice.out.find("Estimated noise: "), std::string::npos);
  // The noise with its source and the other estimate beside it, and the
  // region s is chosen for.
  EXPECT_NE(advice.out.find(" dark samples"), std::string::npos);
  EXPECT_NE(advice.out.find(" bright samples"), std::string::npos);
  EXPECT_NE(advice.out.find("chosen for the region where the smoothed field is at least 10 % of its peak"),
            std::string::npos);

  // --write puts down the same advice, as the operator would type it.
  std::vector<std::string> write = {"--write"};
  if (!mode.intensities) write.push_back("--field");
  const ProgramResult written = advise(dir, write);
  ASSERT_EQ(written.status, 0) << written.err;
  // The output with --write has to begin with the whole plain advice, so writing may only add text
  // after it.
  EXPECT_EQ(written.out.rfind(advice.out, 0), 0u);
  EXPECT_NE(written.out.find("Wrote answers.txt"), std::string::npos) << written.out;
  // Built from the printed strings of s and increment, not from parsed numbers, so the file must
  // carry the very digits shown. The closing 0 answers the go-on question and ends the run.
  const std::string answers = std::string(mode.intensities ? "1" : "0") + "\n" + s + "\n" + increment + "\n" +
                              std::to_string(nn1) + "\n" + std::to_string(nn2) + "\n0\n";
  EXPECT_EQ(readFile(dir / "answers.txt"), answers);

  // Feeds the program the file as written, so the advice is tried through the same text an
  // operator would use.
  const ProgramResult run = runProgram(dir, readFile(dir / "answers.txt"));
  EXPECT_EQ(run.status, 0) << run.err;
  // One record for each grid point from nn1 to nn2, both included: a range of 700 to 790 would
  // give 91.
  EXPECT_EQ(recordLines(readFile(dir / "indy.dat")).size(), static_cast<std::size_t>(nn2 - nn1 + 1));
}

INSTANTIATE_TEST_SUITE_P(IntensitiesAndFields, AdvisedRun, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Intensities" : "FieldAmplitudes"; });

TEST(AdviseCommand, WritesAnswersOverOnesThatAreThereOnlyWithForce) {
  testing::SyntheticMode mode;
  mode.noise = 0.01;
  const MeasuredProfile profile = testing::syntheticProfile(mode);
  const auto scratch = makeScratchDirectory();
  const auto dir = scratch / "run";
  std::filesystem::create_directory(dir);
  writeFile(dir / "xdat", testing::xdatText(profile));
  writeFile(dir / "dfield.dat", testing::dfieldText(profile));
  // A complete set of answers that differs from the advice, so that both keeping and replacing it
  // can be seen in the file's text.
  const std::string own = "1\n0.05\n0.04\n700\n790\n0\n";
  writeFile(dir / "answers.txt", own);

  // DIR as the current directory's "run": the message names the file so.
  const ProgramResult kept = advise(scratch, {"run", "--write"});
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(kept.err, "wgindex-advise: run/answers.txt is there already: give --force to replace it\n");
  EXPECT_EQ(readFile(dir / "answers.txt"), own);

  // A link that points nowhere is an answers.txt too: writing would follow it.
  const auto linked = scratch / "linked";
  std::filesystem::create_directory(linked);
  std::filesystem::copy(dir / "xdat", linked / "xdat");
  std::filesystem::copy(dir / "dfield.dat", linked / "dfield.dat");
  std::filesystem::create_symlink(scratch / "nowhere", linked / "answers.txt");
  EXPECT_EQ(advise(linked, {"--write"}).status, 1);
  // exists() follows links, so this looks at the target: the refused command must not have created
  // it through the link.
  EXPECT_FALSE(std::filesystem::exists(scratch / "nowhere"));

  const ProgramResult replaced = advise(scratch, {"run", "--write", "--force"});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_NE(readFile(dir / "answers.txt"), own);
  // The new file is shown to be a whole set of answers, not just different from the old one.
  EXPECT_EQ(lines(readFile(dir / "answers.txt")).size(), 6u);  // kind, s, increment, nn1, nn2, 0
  std::filesystem::remove_all(scratch);
}

TEST(AdviseCommand, AdvisesOnARunWrittenInFreeFormsAsOnThePlainRun) {
  testing::SyntheticMode mode;
  mode.noise = 0.01;
  const MeasuredProfile profile = testing::syntheticProfile(mode);
  const auto plain = makeScratchDirectory();
  writeFile(plain / "xdat", testing::xdatText(profile));
  writeFile(plain / "dfield.dat", testing::dfieldText(profile));
  writeFile(plain / "answers.txt", "1\n0.05\n0.04\n700\n790\n0\n");
  const auto fancy = makeScratchDirectory();
  writeInFreeForms(plain, fancy);
  // Guards the comparison: if the rewriting left xdat unchanged, equal advice would prove nothing.
  ASSERT_NE(readFile(fancy / "xdat"), readFile(plain / "xdat"));
  std::vector<ProgramResult> advised;
  // The order fixes the indices used below: advised[0] is the plain run and advised[1] the one in
  // free forms.
  for (const auto& dir : {plain, fancy}) {
    // The program takes both alike.
    runAsTheOperator(dir);
    advised.push_back(advise(dir));
    ASSERT_EQ(advised.back().status, 0) << advised.back().err;
  }
  // Equal console output shows that the program itself reads both directories alike, so a
  // difference in the advice would come from the command's own reading.
  EXPECT_EQ(readFile(fancy / "console.txt"), readFile(plain / "console.txt"));
  EXPECT_EQ(advised[1].out, advised[0].out);
  EXPECT_EQ(advised[1].err, advised[0].err);
}

}  // namespace
}  // namespace wgindex::advise
