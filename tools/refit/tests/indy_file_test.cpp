// Reading indy.dat.

#include "tools/refit/indy_file.hpp"

#include <gtest/gtest.h>

#include "tools/refit/input_error.hpp"
#include "tools/refit/tests/run_text.hpp"

namespace wgindex::refit {
namespace {

using namespace testing;

// Same arrangement as the console fixture: the text is written to a file in the test's own
// directory, read back by path, and removed afterwards.
class IndyFileTest : public ::testing::Test {
 protected:
  std::vector<IndyRecord> read(const std::string& text) {
    writeFile(directory_ / "indy.dat", text);
    return readIndyFile((directory_ / "indy.dat").string());
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }
  std::filesystem::path directory_ = scratchDirectory();
};

TEST_F(IndyFileTest, ReadsTheProgramsRecords) {
  const auto records =
      read(freeRecord({45.69987f, 0.0f, 4.772843f}) + "\r\n" + freeRecord({45.79987f, -4.183824f, 4.937912f}) + "\r\n");
  // The record with a zero difference is kept: reading drops nothing, and leaving out points is a
  // later step.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].deltaN1000, 0.0);
  EXPECT_EQ(records[1].x, 45.79987);
  EXPECT_EQ(records[1].deltaN1000, -4.183824);
  EXPECT_EQ(records[1].model1000, 4.937912);
}

TEST_F(IndyFileTest, MalformedContentIsRefusedWithTheLine) {
  // Too few and too many fields, a word and an overflowed field are each refused. The second case
  // starts with a good line, so it shows that the number reported is that of the bad one.
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"   1.0   2.0\r\n", "line 1"},
      {"   1.0   2.0   3.0\r\n   1.0   2.0   3.0   4.0\r\n", "line 2"},
      {"   1.0   2.0   x\r\n", "line 1"},
      {"   1.0   **********   3.0\r\n", "line 1"},
      {"", "no records"},
  };
  // ADD_FAILURE lets the remaining cases run after one is wrongly accepted, where FAIL would leave
  // the test.
  for (const auto& c : cases) {
    try {
      read(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.line), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace wgindex::refit
