// profile.csv: what the writer writes, the reader reads back, and what the
// reader refuses.

#include "runfiles/profile_table.hpp"

#include <gtest/gtest.h>

#include <string>

namespace wgindex::runfiles {
namespace {

// A missing value becomes nothing between two commas, so a row keeps its seven fields: the first
// row's ",,," after delta 0 spans the empty n and n_sigma before trusted's 0. Both positions carry
// six decimals, as in 17.32 written "17.320000".
TEST(ProfileTable, IsWrittenUnderItsHeaderWithEmptyFieldsForNoValue) {
  const std::vector<ProfileRow> rows = {{17.32, 0.0, std::nullopt, std::nullopt, false, std::nullopt, 10.765},
                                        {17.36, -0.001424366, 2.207658646, 0.0001504766, true, 0.0001503, 10.805}};
  EXPECT_EQ(profileTableText(rows),
            "x_um,delta,n,n_sigma,trusted,delta_sigma,x_program_um\n"
            "17.320000,0,,,0,,10.765000\n"
            "17.360000,-0.001424366,2.207658646,0.0001504766,1,0.0001503,10.805000\n");
}

// The tolerances follow what the text can hold. Positions are written to six decimals, so they are
// compared within 1e-6, and n, given here with eleven significant digits, within 1e-9. The short
// delta and sigma values must come back unchanged.
TEST(ProfileTable, ReadsBackWhatIsWrittenToItsDigits) {
  const std::vector<ProfileRow> rows = {{-3.5, 1.25e-3, 1.5012345678, 2.5e-5, true, 2.4e-5, 0.25},
                                        {-3.46, -2e-3, std::nullopt, std::nullopt, false, std::nullopt, 0.29}};
  const std::vector<ProfileRow> back = readProfileTable(profileTableText(rows), "profile.csv");
  // The loop indexes both vectors by the row count written, so a differing size has to end the
  // test here.
  ASSERT_EQ(back.size(), rows.size());
  for (std::size_t j = 0; j < rows.size(); ++j) {
    EXPECT_NEAR(back[j].x, rows[j].x, 1e-6);
    EXPECT_DOUBLE_EQ(back[j].delta, rows[j].delta);
    EXPECT_EQ(back[j].n.has_value(), rows[j].n.has_value());
    if (rows[j].n) {
      EXPECT_NEAR(*back[j].n, *rows[j].n, 1e-9);
    }
    // Comparing the optionals themselves also checks that an empty field comes back as no value
    // and not as 0.
    EXPECT_EQ(back[j].nSigma, rows[j].nSigma);
    EXPECT_EQ(back[j].trusted, rows[j].trusted);
    EXPECT_EQ(back[j].deltaSigma, rows[j].deltaSigma);
    EXPECT_NEAR(back[j].xProgram, rows[j].xProgram, 1e-6);
  }
}

TEST(ProfileTable, RefusesWhatItsWriterNeverWrites) {
  const std::string header = "x_um,delta,n,n_sigma,trusted,delta_sigma,x_program_um\n";
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "p.csv is empty"},
      // The first layout's header, of five fields.
      {"x_um,delta,n,n_sigma,trusted\n",
       "p.csv line 1: the header is not x_um,delta,n,n_sigma,trusted,delta_sigma,x_program_um"},
      {header + "1,2,3,4,1\n", "p.csv line 2: a row of 5 fields, not 7"},
      {header + "1,0.5,2.2,,1,,0.5\n1,abc,2.2,,0,,0.6\n", "p.csv line 3: delta 'abc' is not a number"},
      {header + ",0.5,2.2,,1,,0.5\n", "p.csv line 2: no value for x_um"},
      {header + "1,0.5,2.2,,yes,,0.5\n", "p.csv line 2: trusted is 'yes', not 0 or 1"},
      {header + "1,0.5,,,1,,\n", "p.csv line 2: no value for x_program_um"},
  };
  for (const auto& c : cases) {
    try {
      readProfileTable(c.text, "p.csv");
      // Reached only when nothing was thrown; the failure is recorded and the loop goes on to the
      // next case.
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace wgindex::runfiles
