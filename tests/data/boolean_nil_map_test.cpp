// The boolean, nil and map commands through the pipe: comparison texts, conversions, the map's
// JSON object (order, escapes, every kind of member, nesting) and every error text.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "pipe_helpers.hpp"
#include "pipette/data/vocabulary.hpp"

namespace pipette::data {
namespace {

using testing::PipeCase;
using testing::run;

// Runs pipes over small datasets and compares the outcome as text, its kind first, so that a wrong
// type fails as surely as a wrong value. The boolean and nil tables share the fixture ScalarPipe
// and this dataset, which index reads by key to set the current value. The map tests bring their
// own datasets and mostly let the first command work on the dataset itself. The file ends with a
// sweep over many commands, where getting an answer matters more than which one.
AnyMap scalars() {
  return AnyMap{{"t", true}, {"f", false}, {"z", nullptr}};
}

// The four tables below instantiate this one suite, so a case added to any of them runs through
// the same body. Their prefixes must stay distinct, since GoogleTest builds the test names from
// them.
class ScalarPipe : public ::testing::TestWithParam<PipeCase> {};

TEST_P(ScalarPipe, Evaluates) {
  // The dataset is built anew for each case, so no case can see what another did to it. The pipe
  // is printed on failure because the generated test name holds just an index.
  EXPECT_EQ(run(GetParam().pipe, scalars()), GetParam().expected) << GetParam().pipe;
}

// The argument is first reduced to a boolean and then compared. On false, "xyz" counts as false,
// so the two are equal and the result is true; on true, "TRUE" also counts as false and the result
// is false. An outcome that has no text of its own falls back to a boolean: "equals:false:on"
// gives "on" for false but plain false for true.
INSTANTIATE_TEST_SUITE_P(
    BooleanEquals, ScalarPipe,
    ::testing::Values(
        // Only the exact text true stands for true.
        PipeCase{"index:t | equals:true", "bool true"}, PipeCase{"index:t | eq:TRUE", "bool false"},
        PipeCase{"index:t | equal:True", "bool false"}, PipeCase{"index:t | ?:1", "bool false"},
        PipeCase{R"(index:t | equals:"true")", "bool true"},
        PipeCase{R"(index:t | equals:"")", "bool false"},
        PipeCase{"index:f | equals:false", "bool true"},
        PipeCase{"index:f | equals:xyz", "bool true"},
        PipeCase{"index:f | equals:1e400", "bool true"},
        PipeCase{"index:f | equals:equals", "bool true"},
        PipeCase{"index:f | equals:true", "bool false"},
        // The second and third arguments are the texts of the two outcomes.
        PipeCase{"index:f | equals:true:on:off", "string off"},
        PipeCase{"index:f | equals:false:on", "string on"},
        PipeCase{"index:t | equals:false:on", "bool false"},
        PipeCase{R"(index:t | equals:true:"a b":x)", "string a b"},
        PipeCase{"index:t | equals:true:1:0", "string 1"},
        PipeCase{"index:t | equals", "error: missing value for equals command"},
        PipeCase{"index:f | ?", "error: missing value for equals command"}));

// The number conversions differ in the kind they give: tonumber yields an int like tointeger,
// while tofloat yields a float64 with the same digits. Text and JSON forms agree for booleans, and
// the extra argument of "str:x" is ignored. In the last case isnull runs on the dataset, which is
// not nil, so not turns its false into true.
INSTANTIATE_TEST_SUITE_P(
    BooleanConversions, ScalarPipe,
    ::testing::Values(
        PipeCase{"index:t | not", "bool false"}, PipeCase{"index:f | !", "bool true"},
        PipeCase{"index:f | not | not", "bool false"}, PipeCase{"index:t | tointeger", "int 1"},
        PipeCase{"index:f | int", "int 0"}, PipeCase{"index:t | tonumber", "int 1"},
        PipeCase{"index:f | number", "int 0"}, PipeCase{"index:t | tofloat", "float64 1"},
        PipeCase{"index:f | float", "float64 0"}, PipeCase{"index:t | toboolean", "bool true"},
        PipeCase{"index:f | bool", "bool false"}, PipeCase{"index:f | tostring", "string false"},
        PipeCase{"index:t | str:x", "string true"}, PipeCase{"index:f | tojson", "string false"},
        PipeCase{"index:t | json", "string true"}, PipeCase{"isnull | not", "bool true"}));

// The message repeats the command as the pipe wrote it, so "+" is not renamed to add and a quoted
// word keeps its quotes. The current value follows in parentheses.
INSTANTIATE_TEST_SUITE_P(
    BooleanRejected, ScalarPipe,
    ::testing::Values(
        PipeCase{"index:t | add:1",
                 "error: add is not a valid command for value of type boolean (true)"},
        PipeCase{"index:f | +:1",
                 "error: + is not a valid command for value of type boolean (false)"},
        PipeCase{"index:f | round",
                 "error: round is not a valid command for value of type boolean (false)"},
        PipeCase{"index:t | toupper",
                 "error: toupper is not a valid command for value of type boolean (true)"},
        PipeCase{R"(index:t | "x")",
                 "error: \"x\" is not a valid command for value of type boolean (true)"}));

// A key that the dataset lacks behaves here like a stored nil: both encode as null. An empty
// argument does not equal nil either, so three empty texts still select the third. Unlike a
// boolean, nil refuses not and tostring, and the message has no value in parentheses because there
// is none to show.
INSTANTIATE_TEST_SUITE_P(
    Nil, ScalarPipe,
    ::testing::Values(
        // Nil equals nothing; only the third argument is ever returned.
        PipeCase{"index:z | equals:x", "bool false"}, PipeCase{"index:z | eq:x:a", "bool false"},
        PipeCase{"index:z | equals:x:a:b", "string b"},
        PipeCase{R"(index:z | ?:1e400:a:"b c")", "string b c"},
        PipeCase{R"(index:z | equal:"":"":"")", "string "},
        PipeCase{"index:z | equals", "error: missing value for equals command"},
        PipeCase{"index:z | tojson", "string null"}, PipeCase{"index:z | json:x", "string null"},
        PipeCase{"index:missing | jsonencode", "string null"},
        PipeCase{"index:z | tostring",
                 "error: tostring is not a valid command for value of type nil"},
        PipeCase{"index:z | not", "error: not is not a valid command for value of type nil"},
        PipeCase{"index:z | add:1", "error: add is not a valid command for value of type nil"},
        PipeCase{R"(index:z | "x")", "error: \"x\" is not a valid command for value of type nil"}));

// The map command: the current value is the dataset itself until a command replaces it.
struct MapCase {
  // Used only to tell the rows apart in a failure message, since they all run the same pipe.
  std::string_view name;
  AnyMap dataset;
  std::string_view expected;
};

// Keys are sorted by their raw bytes as unsigned values, before escaping. Hence "q" (0x71) comes
// before U+2028 (first byte 0xE2) and 0xFF comes last, although the escaped forms, which begin
// with a backslash (0x5C), would sort ahead of "q". The invalid byte 0xFF is written as the
// replacement character.
TEST(MapToJSON, WritesCompactObjectsInKeyOrder) {
  const double inf = std::numeric_limits<double>::infinity();
  // Numbers keep their own width and sign: the float32 0.1 is written as 0.1 and not as the longer
  // double nearest to it, the largest uint64 keeps all its digits, and negative zero stays -0. An
  // AnyMap is accepted only as the outermost value; nested it is refused even when empty or when
  // its keys are strings, whereas a nested Map is written.
  const MapCase cases[] = {
      {"empty", {}, "string {}"},
      {"order and escapes", {{"b", 1}, {"a", "<x>"}}, R"(string {"a":"\u003cx\u003e","b":1})"},
      {"byte order of keys",
       {{"b", 1}, {"B", 2}, {"a", 3}, {"\xC3\xA9", 4}, {"", 5}, {"a0", 6}},
       "string {\"\":5,\"B\":2,\"a\":3,\"a0\":6,\"b\":1,\"\xC3\xA9\":4}"},
      {"escaped keys",
       {{"q\"\\", 1}, {"\n\t\x01", 2}, {"&", 3}, {"\xFF", 4}, {"\xE2\x80\xA8", 5}},
       R"(string {"\n\t\u0001":2,"\u0026":3,"q\"\\":1,"\u2028":5,"\ufffd":4})"},
      {"every kind of member",
       {{"nil", nullptr},
        {"bool", false},
        {"i8", Value::Int8(-5)},
        {"i64", Value::Int64(std::numeric_limits<std::int64_t>::min())},
        {"u64", Value::Uint64(std::numeric_limits<std::uint64_t>::max())},
        {"f32", Value::Float32(0.1f)},
        {"big", 1e21},
        {"small", 1.5e-7},
        {"negz", -0.0},
        {"list", List{Value::Int64(1), nullptr, "x"}},
        {"strings", Strings{"x", "<y>"}},
        {"none", List{}},
        {"map", Map{{"k", "v"}, {"e", Map{}}}}},
       "string "
       R"({"big":1e+21,"bool":false,"f32":0.1,"i64":-9223372036854775808,"i8":-5,)"
       R"("list":[1,null,"x"],"map":{"e":{},"k":"v"},"negz":-0,"nil":null,"none":[],)"
       R"("small":1.5e-7,"strings":["x","\u003cy\u003e"],"u64":18446744073709551615})"},
      // Any key that is not a string fails, however many string keys there are, and before any
      // value is looked at.
      {"integer key",
       {{"a", 1}, {Value::Int(1), 2}, {"z", 3}},
       "error: invalid key type for json conversion"},
      {"boolean key", {{true, 1}}, "error: invalid key type for json conversion"},
      {"float key", {{2.5, 1}, {"a", 1}}, "error: invalid key type for json conversion"},
      {"nil key", {{nullptr, 1}}, "error: invalid key type for json conversion"},
      {"key checked first",
       {{"a", inf}, {Value::Int(1), 2}},
       "error: invalid key type for json conversion"},
      // Values without a JSON form fail with the encoder's error.
      {"NaN",
       {{"a", std::numeric_limits<double>::quiet_NaN()}},
       "error: json: unsupported value: NaN"},
      {"+Inf", {{"a", 1}, {"b", inf}}, "error: json: unsupported value: +Inf"},
      {"-Inf", {{"a", -inf}}, "error: json: unsupported value: -Inf"},
      {"float32 NaN",
       {{"a", Value::Float32(std::numeric_limits<float>::quiet_NaN())}},
       "error: json: unsupported value: NaN"},
      {"nested NaN", {{"a", List{Map{{"b", -inf}}}}}, "error: json: unsupported value: -Inf"},
      {"nested map of any keys",
       {{"a", AnyMap{}}},
       "error: json: unsupported type: pipette::data::AnyMap"},
      {"nested map of string keys",
       {{"a", AnyMap{{"k", "v"}}}},
       "error: json: unsupported type: pipette::data::AnyMap"},
      {"other", {{"a", Value::Other(7)}}, "error: json: unsupported type: other"},
  };
  // A value that cannot be encoded fails the whole object: with 1 under "a" and infinity under "b"
  // the outcome is the bare error, with no partial text.
  for (const MapCase& c : cases) EXPECT_EQ(run("tojson", c.dataset), c.expected) << c.name;
}

// Here index makes a Map the current value, where the table above starts from an AnyMap. Both must
// give the same order and escapes, and the argument of "encodejson:x" is ignored.
TEST(MapToJSON, MapWithStringKeysIsWrittenAlike) {
  const AnyMap dataset{{"m", Map{{"b", 1}, {"a", "<x>"}}}, {"e", Map{}}};
  EXPECT_EQ(run("index:m | tojson", dataset), R"(string {"a":"\u003cx\u003e","b":1})");
  EXPECT_EQ(run("index:m | encodejson:x", dataset), R"(string {"a":"\u003cx\u003e","b":1})");
  EXPECT_EQ(run("index:e | json", dataset), "string {}");
}

// A chain of `depth` maps, each holding the next under the key k, the innermost holding 1.
Value nestedMaps(std::size_t depth) {
  Value inner = Value::Int64(1);
  // Builds from the inside out, wrapping the chain so far in one more map on each pass. Depth 0
  // gives the bare 1, and depth 2 gives {"k":{"k":1}}.
  for (std::size_t i = 0; i < depth; ++i) inner = Map{{"k", std::move(inner)}};
  return inner;
}

TEST(MapToJSON, ThousandLevelsOfNestingAreWritten) {
  // The text is assembled without the encoder, so the two cannot share a mistake. "string " is the
  // kind that run puts before the value.
  std::string expected = "string ";
  for (int i = 0; i < 1000; ++i) expected += R"({"k":)";
  expected += "1";
  expected.append(1000, '}');
  // The dataset is the outermost map, so 999 maps nested in it make 1,000 levels.
  EXPECT_EQ(run("tojson", AnyMap{{"k", nestedMaps(999)}}), expected);
}

TEST(MapToJSON, NestingBeyondTheLimitIsRefused) {
  // With the dataset on top this makes 20,001 levels. Together with the test above it places the
  // limit somewhere from 1,000 up to 20,000 levels without fixing the number, so the limit may
  // move within that range. The refusal must arrive as an ordinary error and not as an exhausted
  // stack.
  EXPECT_EQ(run("tojson", AnyMap{{"k", nestedMaps(20000)}}), "error: json: nesting too deep");
}

TEST(MapCommands, OnlyToJSONIsServed) {
  // The first five cases act on the dataset, an AnyMap, and the last on the Map under "m". Both
  // are called "map" in the message, which leaves out the value that a boolean's message would
  // show.
  const AnyMap dataset{{"m", Map{{"a", 1}}}};
  const PipeCase cases[] = {
      {"tostring", "error: tostring is not a valid command for value of type map"},
      {"foo", "error: foo is not a valid command for value of type map"},
      {"not", "error: not is not a valid command for value of type map"},
      {"equals:x", "error: equals is not a valid command for value of type map"},
      {R"("x")", "error: \"x\" is not a valid command for value of type map"},
      {"index:m | add:1", "error: add is not a valid command for value of type map"},
  };
  for (const PipeCase& c : cases) EXPECT_EQ(run(c.pipe, dataset), c.expected) << c.pipe;
}

// Every command word with arguments of every token kind, on the values at the edges: each
// gives a value or an error with a message, and nothing reaches undefined behaviour (the
// sanitizer build runs this).
TEST(ScalarAndMapRobustness, EveryCommandWithEveryArgumentKindGivesAResultOrAnError) {
  // Keep the keys of the first list in step with the dataset below. A misspelt key would not fail,
  // it would merely test nil a second time, as "index:missing" does on purpose.
  testing::expectEveryCommandAnswers(
      {"index:t", "index:f", "index:z", "index:m", "index:missing", ""},
      AnyMap{{"t", true}, {"f", false}, {"z", nullptr}, {"m", Map{{"a", 1}}}});
}

}  // namespace
}  // namespace pipette::data
