// JSON in and out through the public functions: the same values and messages as the commands
// and the tool, and round trips.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "pipette/data/json.hpp"
#include "pipette/data/transformer.hpp"
#include "tests/data/pipe_helpers.hpp"

namespace pipette::data {
namespace {

using testing::describe;

TEST(JsonApi, ReadsAsFromjsonAndTheDatasetReaderRead) {
  const struct {
    std::string_view text;
    std::string_view value;    // ReadJSON
    std::string_view dataset;  // ReadJSONDataset
  } cases[] = {
      {R"({"n":1,"x":1.5,"s":"a"})", "map map[n:1 s:a x:1.5]", "anymap map[n:1 s:a x:1.5]"},
      {R"({"a":[1,{"b":null}],"a":"later"})", "map map[a:later]", "anymap map[a:later]"},
      {"[1,2]", "list [1 2]", "error: json: top-level value is not an object at offset 0"},
      {R"({"a": x})", "error: json: invalid character 'x' at offset 6",
       "error: json: invalid character 'x' at offset 6"},
      {"", "error: json: unexpected end of input at offset 0",
       "error: json: unexpected end of input at offset 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(ReadJSON(c.text)), c.value) << c.text;
    EXPECT_EQ(describe(ReadJSONDataset(c.text)), c.dataset) << c.text;
  }
  // Integers are int64 in a dataset and in a value, float64 as fromjson reads them.
  EXPECT_EQ(ReadJSONDataset(R"({"n":7})").value().asAnyMap().at(Value("n")), Value::Int64(7));
  EXPECT_EQ(ReadJSON(R"({"n":7})").value().asMap().at("n"), Value::Int64(7));
  EXPECT_EQ(ReadJSON(R"({"n":7})", JSONNumbers::Float64).value().asMap().at("n"), Value(7.0));
  EXPECT_EQ(describe(ReadJSON(R"("a\u0000b")")),
            testing::run(R"(static:"\"a\\u0000b\"" | fromjson)"));
}

// One rule for the kinds of numbers in both readers: by default an integer within the int64 range
// is an int64 and every other number a float64; JSONNumbers::Float64 reads every number as
// fromjson does.
TEST(JsonApi, NumbersFollowOneRuleInBothReaders) {
  const struct {
    std::string_view number;
    Value integers;
  } cases[] = {
      {"7", Value::Int64(7)},
      {"-7", Value::Int64(-7)},
      {"9223372036854775807", Value::Int64(9223372036854775807)},
      {"-9223372036854775808", Value::Int64(std::numeric_limits<std::int64_t>::min())},
      {"9223372036854775808", Value(9223372036854775808.0)},
      {"1.0", Value(1.0)},
      {"1e2", Value(100.0)},
      {"2.5", Value(2.5)},
  };
  for (const auto& c : cases) {
    const std::string list = "[" + std::string(c.number) + "]";
    const std::string object = R"({"n":)" + std::string(c.number) + "}";
    EXPECT_EQ(ReadJSON(list).value(), Value(List{c.integers})) << c.number;
    EXPECT_EQ(ReadJSONDataset(object).value(), Value(AnyMap{{"n", c.integers}})) << c.number;
    // Every number a float64: the same value as fromjson makes of the text.
    Transformer t = NewTransformer();
    const Value fromjson = t.Transform(R"(static:")" + list + R"(" | fromjson)").value();
    EXPECT_EQ(ReadJSON(list, JSONNumbers::Float64).value(), fromjson) << c.number;
    EXPECT_TRUE(fromjson.asList().front().isFloat()) << c.number;
    EXPECT_EQ(ReadJSONDataset(object, JSONNumbers::Float64).value(),
              Value(AnyMap{{"n", fromjson.asList().front()}}))
        << c.number;
  }
}

TEST(JsonApi, WritesAsTojsonAndTheToolWrite) {
  const struct {
    Value value;
    std::string_view json;
  } cases[] = {
      {Value(Map{{"b", 1}, {"a", List{"x", nullptr, true, 1.5}}}),
       R"(string {"a":["x",null,true,1.5],"b":1})"},
      {Value(AnyMap{{"k", "<v>"}}), R"(string {"k":"\u003cv\u003e"})"},
      {Value(AnyMap{{Value(1), "x"}}), "error: invalid key type for json conversion"},
      {Value(std::numeric_limits<double>::quiet_NaN()), "error: json: unsupported value: NaN"},
      {Value::Uint64(18446744073709551615ULL), "string 18446744073709551615"},
      {Value(), "string null"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(WriteJSON(c.value)), c.json);
  // A dataset read and written again is the same text, and the same as tojson writes it.
  const std::string text = R"({"list":[1,2.5,"x"],"map":{"k":false},"n":7})";
  const Result dataset = ReadJSONDataset(text);
  ASSERT_TRUE(dataset.ok());
  EXPECT_EQ(WriteJSON(dataset.value()).value(), Value(text));
  Transformer t = NewTransformer(dataset.value().anyMapPtr());
  EXPECT_EQ(t.Transform("tojson").value(), Value(text));
}

}  // namespace
}  // namespace pipette::data
