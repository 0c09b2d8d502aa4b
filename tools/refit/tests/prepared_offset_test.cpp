// The noise model of a run's samples as prepare.json records it: taken from
// the noise object alone, absent from records without one, refused when it
// cannot be a variance.

#include "tools/refit/prepared_offset.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tools/refit/input_error.hpp"

namespace wgindex::refit {
namespace {

// Ends every record in these tests. Its 102 samples and step of 0.2 match xdat(), so the cases
// differ only in what comes before it.
const std::string RUN = "\"run\": {\"samples\": 102, \"dx_um\": 0.2}";

// The step is a float: 0.2f lies about 3e-9 above the 0.2 written in RUN, so the two agree to
// single precision only.
runfiles::RunDescription xdat() {
  runfiles::RunDescription d;
  d.npts = 102;
  d.dx = 0.2f;
  return d;
}

// The values come from run_a and run_b, not from a and b beside them: the first case holds a = 9
// and b = 2 but expects 0.25 and 1.5e-3. A run_b of zero is accepted.
TEST(PreparedNoise, IsTheNoiseObjectsModelOfTheRunsSamples) {
  const struct {
    const char* what;
    std::string json;
    // Both are set or both are none, as the loop asks a alone whether a model is expected.
    std::optional<double> a, b;  // none: no model
  } cases[] = {
      {"a model",
       "{\"noise\": {\"one_line\": 3.5, \"model\": {\"a\": 9, \"b\": 2, \"run_a\": 0.25, \"run_b\": 1.5e-3}}, " + RUN +
           "}",
       0.25, 1.5e-3},
      {"objects and braces in strings before the model",
       "{\"noise\": {\"tails\": {\"pairs\": 3}, \"note\": \"a } here\", \"model\": {\"run_a\": 4, \"run_b\": 0}}, " +
           RUN + "}",
       4.0, 0.0},
      {"a record from before the model", "{\"noise\": {\"one_line\": 3.5, \"averaged\": 0.5}, " + RUN + "}",
       std::nullopt, std::nullopt},
      {"a model of null", "{\"noise\": {\"one_line\": 3.5, \"model\": null}, " + RUN + "}", std::nullopt,
       std::nullopt},
      {"a model outside the noise object",
       "{\"noise\": {\"one_line\": 3.5}, \"advice\": {\"model\": {\"run_a\": 1, \"run_b\": 1}}, " + RUN + "}",
       std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<NoiseModel> m = preparedNoise(c.json, xdat());
    // Has to stop the test on a mismatch, since c.a and c.b are dereferenced below whenever m
    // holds a model.
    ASSERT_EQ(m.has_value(), c.a.has_value());
    if (!m) continue;
    // Compared exactly: 1.5e-3 has no finite binary form, so the text must give the same double as
    // the literal.
    EXPECT_EQ(m->a, *c.a);
    EXPECT_EQ(m->b, *c.b);
    EXPECT_EQ(m->source, "prepare.json");
  }
}

// The last case lacks both keys and expects run_a to be the one named.
TEST(PreparedNoise, RefusesAModelThatIsNoVarianceNamingTheKey) {
  const struct {
    std::string model;
    std::string message;
  } cases[] = {
      {"{\"run_a\": 4, \"run_b\": -1e-3}",
       "prepare.json: noise.model.run_b is negative; a variance and its rise with the light are not"},
      {"{\"run_a\": -4, \"run_b\": 1e-3}",
       "prepare.json: noise.model.run_a is negative; a variance and its rise with the light are not"},
      {"{\"run_a\": \"four\", \"run_b\": 1e-3}", "prepare.json: noise.model.run_a is not a number"},
      {"{\"a\": 4, \"b\": 1e-3}", "prepare.json: has no noise.model.run_a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    try {
      preparedNoise("{\"noise\": {\"model\": " + c.model + "}, " + RUN + "}", xdat());
      // Reached only when nothing was thrown; it leaves the test at once, so later cases do not
      // run.
      FAIL() << "taken";
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace wgindex::refit
