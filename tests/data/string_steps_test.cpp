// Compiled string steps that write their results into strings the evaluation keeps, by turns:
// every chain of them, and every step of another kind between them, reads the value the step
// before it made, as Transform does.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pipette/data/commands.hpp"
#include "pipette/data/pipe.hpp"
#include "pipette/data/transformer.hpp"
#include "tests/data/pipe_helpers.hpp"

namespace pipette::data {
namespace {

using testing::describe;

// A value longer than a string keeps in place, so that each step's result has a buffer of its own.
constexpr std::string_view kLong = "  The Quick Brown Fox Jumps Over The Lazy Dog  ";

const AnyMap& dataset() {
  static const AnyMap data = {{"short", "AtEst"}, {"long", std::string(kLong)}, {"n", 7}};
  return data;
}

struct StepsCase {
  std::string_view pipe;
  std::string_view expected;
};

TEST(CompiledStringSteps, EachReadsTheValueTheStepBeforeMade) {
  const StepsCase cases[] = {
      // Chains of the string steps alone, over short values and long ones.
      {"index:short | strtolower | strtoupper | prefix:b | md5",
       "string 4af495c96410505856078f6548d8aed7"},
      {"index:long | trim | toupper | reverse | suffix:!",
       "string GOD YZAL EHT REVO SPMUJ XOF "
       "NWORB KCIUQ EHT!"},
      {"index:long | tolower | prefix:\"<< \" | suffix:\" >>\" | ucwords | ucfirst | reverse | "
       "reverse",
       "string <<   The Quick Brown Fox Jumps Over The Lazy Dog   >>"},
      {"index:long | md5 | toupper | sha1 | sha256 | reverse | prefix:x",
       "string xc0c472e6ac11f2a46e4d40d2c35a60afcc39cc1ef5606ab6ea8c99c401c500d6"},
      {"static:\"\xc3\xa9t\xc3\xa9\" | toupper | reverse | tolower | suffix:\xc3\xa9",
       "string \xc3\xa9t\xc3\xa9\xc3\xa9"},
      // Steps of other kinds between them: a result of its own, a number, static, index.
      {"index:long | trim | substr:4:5 | toupper | prefix:a | length", "int 6"},
      {"index:long | toupper | replace:FOX:CAT | tolower | trim | suffix:.",
       "string the quick brown cat jumps over the lazy dog."},
      {"index:n | tostring | prefix:0 | suffix:0 | tointeger | add:1", "int64 71"},
      {"index:long | toupper | static:again | toupper | prefix:_", "string _AGAIN"},
      {"index:short | toupper | isnull", "bool false"},
      {"index:short | toupper | tojson | fromjson | tolower", "string atest"},
      // A string step on a value that is no string is rejected in its kind's words.
      {"index:short | toupper | length | toupper",
       "error: toupper is not a valid command for value of type integer (5)"},
  };
  const Value data(dataset());
  for (const StepsCase& c : cases) {
    SCOPED_TRACE(c.pipe);
    const Compilation compiled = Compile(c.pipe);
    ASSERT_TRUE(compiled.ok());
    Transformer t = NewTransformer(dataset());
    const std::string expected = describe(t.Transform(c.pipe));
    // Twice: nothing of one evaluation is left for the next.
    for (int i = 0; i < 2; ++i) {
      const Evaluation e = compiled.pipe->Evaluate(data);
      EXPECT_EQ(describe(e.result), expected);
      EXPECT_EQ(describe(e.result), c.expected);
    }
  }
}

// A caller's command and an extra after string steps read the last step's result.
TEST(CompiledStringSteps, ACallersCommandAfterThemReadsTheLastResult) {
  Commands commands;
  ASSERT_TRUE(commands
                  .Define({.words = {"bracket"},
                           .kinds = Kinds::String(),
                           .function = [](const Value& current, std::span<const Value>) -> Result {
                             return Value("[" + std::string(current.asString()) + "]");
                           }})
                  .ok());
  const Compilation compiled =
      Compile("index:long | trim | toupper | bracket | tolower | bracket | reverse", commands);
  ASSERT_TRUE(compiled.ok());
  const Evaluation e = compiled.pipe->Evaluate(Value(dataset()));
  EXPECT_EQ(describe(e.result), "string ]]god yzal eht revo spmuj xof nworb kciuq eht[[");
}

// Over a dataset that is itself a string, the first step reads the dataset, which stays as it
// was.
TEST(CompiledStringSteps, TheFirstReadsADatasetThatIsAString) {
  const Value data{std::string(kLong)};
  const Compilation compiled = Compile("toupper | trim | prefix:> | tolower");
  ASSERT_TRUE(compiled.ok());
  EXPECT_EQ(describe(compiled.pipe->Evaluate(data).result),
            "string >the quick brown fox jumps over the lazy dog");
  EXPECT_EQ(data.asString(), kLong);
}

}  // namespace
}  // namespace pipette::data
