// profile.csv: what the writer writes, the reader reads back, and what the
// reader refuses.

#include "runfiles/profile_table.hpp"

#include <gtest/gtest.h>

#include <string>

namespace wgindex::runfiles {
namespace {

TEST(ProfileTable, IsWrittenUnderItsHeaderWithEmptyFieldsForNoValue) {
  const std::vector<ProfileRow> rows = {{17.32, 0.0, std::nullopt, std::nullopt, false},
                                        {17.36, -0.001424366, 2.207658646, 0.0001504766, true}};
  EXPECT_EQ(profileTableText(rows),
            "x_um,delta,n,n_sigma,trusted\n"
            "17.320000,0,,,0\n"
            "17.360000,-0.001424366,2.207658646,0.0001504766,1\n");
}

TEST(ProfileTable, ReadsBackWhatIsWrittenToItsDigits) {
  const std::vector<ProfileRow> rows = {{-3.5, 1.25e-3, 1.5012345678, 2.5e-5, true},
                                        {-3.46, -2e-3, std::nullopt, std::nullopt, false}};
  const std::vector<ProfileRow> back = readProfileTable(profileTableText(rows), "profile.csv");
  ASSERT_EQ(back.size(), rows.size());
  for (std::size_t j = 0; j < rows.size(); ++j) {
    EXPECT_NEAR(back[j].x, rows[j].x, 1e-6);
    EXPECT_DOUBLE_EQ(back[j].delta, rows[j].delta);
    EXPECT_EQ(back[j].n.has_value(), rows[j].n.has_value());
    if (rows[j].n) {
      EXPECT_NEAR(*back[j].n, *rows[j].n, 1e-9);
    }
    EXPECT_EQ(back[j].nSigma, rows[j].nSigma);
    EXPECT_EQ(back[j].trusted, rows[j].trusted);
  }
}

TEST(ProfileTable, RefusesWhatItsWriterNeverWrites) {
  const std::string header = "x_um,delta,n,n_sigma,trusted\n";
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "p.csv is empty"},
      {"x,delta,n,n_sigma,trusted\n", "p.csv line 1: the header is not x_um,delta,n,n_sigma,trusted"},
      {header + "1,2,3,4\n", "p.csv line 2: a row of 4 fields, not 5"},
      {header + "1,0.5,2.2,,1\n1,abc,2.2,,0\n", "p.csv line 3: delta 'abc' is not a number"},
      {header + ",0.5,2.2,,1\n", "p.csv line 2: no value for x_um"},
      {header + "1,0.5,2.2,,yes\n", "p.csv line 2: trusted is 'yes', not 0 or 1"},
  };
  for (const auto& c : cases) {
    try {
      readProfileTable(c.text, "p.csv");
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace wgindex::runfiles
