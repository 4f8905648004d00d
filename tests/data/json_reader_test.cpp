// The JSON reader: kinds, objects, strings with invalid UTF-8, every error with its offset, the
// nesting limit, long texts, and the dataset form with its int64/float64 split.
#include "pipette/data/text/json_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "pipe_helpers.hpp"
#include "pipette/data/limits.hpp"
#include "pipette/data/text/json_writer.hpp"

namespace pipette::data {
namespace {

using testing::describe;

// Both fields are views and own nothing, so they must point at storage that outlives the case:
// string literals in the tables, local strings in some tests below. A view made from a plain
// literal ends at the first NUL, so rows that hold a NUL byte pass their length by hand. "string
// a\0b", for instance, is given as 10: seven bytes of prefix and three of text.
struct JsonCase {
  std::string_view input;
  std::string_view expected;  // describe() of the result
  // GoogleTest finds this by argument-dependent lookup and uses it to show the parameter of a
  // test. Only the input is printed. Copying the view by its length into a std::string keeps
  // embedded NUL bytes in the output.
  friend void PrintTo(const JsonCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.input));
  }
};

class ParseJSON : public ::testing::TestWithParam<JsonCase> {};

// One body serves success and failure alike, because describe() turns both into a single string: a
// kind and a value such as "float64 2", or "error: " and the message. A new behaviour is therefore
// covered by adding a row to a table, not by adding a test.
TEST_P(ParseJSON, Decodes) {
  EXPECT_EQ(describe(parseJSON(GetParam().input)), GetParam().expected);
}

// Range is treated differently at the two ends: 1e-400 underflows quietly to 0, while 1e400 in
// kNumberErrors is refused. 9007199254740993 is 2^53 + 1, halfway between two float64 values, and
// the tie goes to the even one, 9007199254740992. Maps are described with sorted keys, so the row
// written b, a expects a, b.
constexpr JsonCase kKinds[] = {
    JsonCase{"null", "nil <nil>"}, JsonCase{"true", "bool true"}, JsonCase{"false", "bool false"},
    JsonCase{"2", "float64 2"}, JsonCase{"-7", "float64 -7"}, JsonCase{"-0", "float64 -0"},
    JsonCase{"-0.0", "float64 -0"}, JsonCase{"0", "float64 0"}, JsonCase{"1.5e3", "float64 1500"},
    JsonCase{"1E-2", "float64 0.01"}, JsonCase{"1e-400", "float64 0"},
    // Integers beyond 2^53 and beyond 64 bits round to the nearest float64.
    JsonCase{"9007199254740993", "float64 9007199254740992"},
    JsonCase{"-9223372036854775809", "float64 -9223372036854776000"},
    JsonCase{"123456789012345678901234567890", "float64 1.2345678901234568e+29"},
    JsonCase{"1.7976931348623157e308", "float64 1.7976931348623157e+308"},
    JsonCase{R"("x")", "string x"}, JsonCase{R"("")", "string "}, JsonCase{"[]", "list []"},
    JsonCase{"{}", "map map[]"}, JsonCase{" \t\r\n[1, \"a\", [null]] \n", "list [1 a [<nil>]]"},
    JsonCase{R"({"a":[1,"x",true,null]})", "map map[a:[1 x true <nil>]]"},
    JsonCase{R"({"b":1,"a":{"c":false}})", "map map[a:map[c:false] b:1]"}};
// The first argument prefixes the test names and the row index ends them, as in
// Kinds/ParseJSON.Decodes/0. Inserting a row in the middle of a table renumbers the tests after
// it.
INSTANTIATE_TEST_SUITE_P(Kinds, ParseJSON, ::testing::ValuesIn(kKinds));

constexpr JsonCase kStrings[] = {
    JsonCase{R"("\"\\\/\b\f\n\r\t")", "string \"\\/\b\f\n\r\t"},
    JsonCase{R"("\u0041\u00e9\u20AC")", "string A\xC3\xA9\xE2\x82\xAC"},
    JsonCase{R"("\ud83d\ude00")", "string \xF0\x9F\x98\x80"},
    JsonCase{"\"\xF0\x9F\x98\x80 \xE2\x80\xA8\"", "string \xF0\x9F\x98\x80 \xE2\x80\xA8"},
    JsonCase{R"("a\u0000b")", std::string_view("string a\0b", 10)},
    // A surrogate escape that is not half of a pair is read as U+FFFD.
    JsonCase{R"("\ud800")", "string \xEF\xBF\xBD"},
    JsonCase{R"("\udc00x")", "string \xEF\xBF\xBDx"},
    JsonCase{R"("\ud800\u0041")",
             "string \xEF\xBF\xBD"
             "A"},
    JsonCase{R"("\ud800\ud800\udc00")", "string \xEF\xBF\xBD\xF0\x90\x80\x80"},
    JsonCase{R"("\\ud800")", "string \\ud800"},
    // Each byte that is not part of valid UTF-8 is read as U+FFFD.
    JsonCase{"\"a\xFF"
             "b\"",
             "string a\xEF\xBF\xBD"
             "b"},
    JsonCase{"\"\xE2\x82\"", "string \xEF\xBF\xBD\xEF\xBF\xBD"},
    JsonCase{"\"\xC0\xAF\"", "string \xEF\xBF\xBD\xEF\xBF\xBD"},
    JsonCase{"\"\xED\xA0\x80\"", "string \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    JsonCase{"\"\xF4\x90\x80\x80\"", "string \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    JsonCase{"{\"k\xFF\":[\"\x80\"]}", "map map[k\xEF\xBF\xBD:[\xEF\xBF\xBD]]"}};
INSTANTIATE_TEST_SUITE_P(Strings, ParseJSON, ::testing::ValuesIn(kStrings));

// A repeated key replaces the earlier value whole. The object {"b":1} gives way to the list [2]
// with no merging, and a later null is stored as the value and does not remove the key.
constexpr JsonCase kDuplicateKeys[] = {
    JsonCase{R"({"a":1,"a":2})", "map map[a:2]"},
    JsonCase{R"({"a":{"b":1},"b":0,"a":[2]})", "map map[a:[2] b:0]"},
    JsonCase{R"({"a":1,"b":2,"a":null})", "map map[a:<nil> b:2]"}};
INSTANTIATE_TEST_SUITE_P(DuplicateKeys, ParseJSON, ::testing::ValuesIn(kDuplicateKeys));

// This compares the structure itself, where the tables compare only its description, so a mistake
// in describe() cannot hide a wrong value here.
TEST(ParseJSONValue, BuildsTheExactValue) {
  const Result r = parseJSON(R"({"a":[1,"x",true,null],"b":{"c":-0.5}})");
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r.value(), Value(Map{{"a", List{1.0, "x", true, nullptr}}, {"b", Map{{"c", -0.5}}}}));
  // -0.0 == 0.0 holds for doubles, so an equality check would pass even if the sign were lost;
  // signbit tells the two apart.
  EXPECT_TRUE(std::signbit(parseJSON("-0").value().asDouble()));
}

TEST(ParseJSONValue, RoundTripsThroughTheWriter) {
  for (const std::string_view text :
       {R"({"a":[1,"x\u003c",true,null],"b":{"c":-0.5,"d":1e+21}})", R"([[],{},"\u2028"])"}) {
    const Result decoded = parseJSON(text);
    ASSERT_TRUE(decoded.ok()) << decoded.message();
    EXPECT_EQ(toJSON(decoded.value()).value(), Value(text));
  }
}

// An early end is reported at the length of the text, a bad character at its own position: "tru"
// fails at 3 for lack of input, "trux" at 3 for the x. In the messages an apostrophe is escaped
// with a backslash and a double quote is not; the \" in the ordinary literals is only C++
// spelling. A valid character such as é is shown whole, a stray byte as \xff.
constexpr JsonCase kSyntaxErrors[] = {
    JsonCase{"", "error: json: unexpected end of input at offset 0"},
    JsonCase{" \n\t", "error: json: unexpected end of input at offset 3"},
    JsonCase{"[1,", "error: json: unexpected end of input at offset 3"},
    JsonCase{R"({"a":)", "error: json: unexpected end of input at offset 5"},
    JsonCase{R"({"a")", "error: json: unexpected end of input at offset 4"},
    JsonCase{"tru", "error: json: unexpected end of input at offset 3"},
    JsonCase{"x", "error: json: invalid character 'x' at offset 0"},
    JsonCase{"trux", "error: json: invalid character 'x' at offset 3"},
    JsonCase{"nul", "error: json: unexpected end of input at offset 3"},
    JsonCase{"True", "error: json: invalid character 'T' at offset 0"},
    JsonCase{"NaN", "error: json: invalid character 'N' at offset 0"},
    JsonCase{"'a'", R"(error: json: invalid character '\'' at offset 0)"},
    JsonCase{"[1 2]", "error: json: invalid character '2' at offset 3"},
    JsonCase{"[1,]", "error: json: invalid character ']' at offset 3"},
    JsonCase{"[,1]", "error: json: invalid character ',' at offset 1"},
    JsonCase{"[1}", "error: json: invalid character '}' at offset 2"},
    JsonCase{"[true false]", "error: json: invalid character 'f' at offset 6"},
    JsonCase{R"(["a" "b"])", "error: json: invalid character '\"' at offset 5"},
    JsonCase{R"(["a\\" 1])", "error: json: invalid character '1' at offset 7"},
    JsonCase{R"({"a" 1})", "error: json: invalid character '1' at offset 5"},
    JsonCase{"{1:2}", "error: json: invalid character '1' at offset 1"},
    JsonCase{R"({"a":1,})", "error: json: invalid character '}' at offset 7"},
    JsonCase{R"({"a":1 "b":2})", "error: json: invalid character '\"' at offset 7"},
    JsonCase{R"({"a"::1})", "error: json: invalid character ':' at offset 5"},
    JsonCase{"[01]", "error: json: invalid character '1' at offset 2"},
    JsonCase{"/* c */ 1", "error: json: invalid character '/' at offset 0"},
    JsonCase{"\xFF", R"(error: json: invalid character '\xff' at offset 0)"},
    JsonCase{"\xC3\xA9", "error: json: invalid character 'é' at offset 0"},
    JsonCase{"[\x01]", R"(error: json: invalid character '\x01' at offset 1)"},
    // The parser skips a byte order mark; a JSON text has none.
    JsonCase{"\xEF\xBB\xBF{}", R"(error: json: invalid character '\xef\xbb\xbf' at offset 0)"},
    JsonCase{std::string_view("[1\0]", 4), R"(error: json: invalid character '\x00' at offset 2)"},
    JsonCase{std::string_view("\0", 1), R"(error: json: invalid character '\x00' at offset 0)"}};
INSTANTIATE_TEST_SUITE_P(SyntaxErrors, ParseJSON, ::testing::ValuesIn(kSyntaxErrors));

// A malformed number is reported at the character that breaks it, but one out of range at its
// first character: in [0, 1.5e999] that is offset 4. The number in 0x10 is complete after the 0,
// so the x counts as text after the top-level value.
constexpr JsonCase kNumberErrors[] = {
    JsonCase{"-", "error: json: unexpected end of input at offset 1"},
    JsonCase{"-x", "error: json: invalid character 'x' at offset 1"},
    JsonCase{"1.", "error: json: unexpected end of input at offset 2"},
    JsonCase{"[1.]", "error: json: invalid character ']' at offset 3"},
    JsonCase{"1e", "error: json: unexpected end of input at offset 2"},
    JsonCase{"1e+x", "error: json: invalid character 'x' at offset 3"},
    JsonCase{".5", "error: json: invalid character '.' at offset 0"},
    JsonCase{"+1", "error: json: invalid character '+' at offset 0"},
    JsonCase{"0x10", "error: json: invalid character 'x' after top-level value at offset 1"},
    JsonCase{"1e400", "error: json: number out of range at offset 0"},
    JsonCase{"-1e400", "error: json: number out of range at offset 0"},
    JsonCase{"[0, 1.5e999]", "error: json: number out of range at offset 4"},
    JsonCase{R"({"a":-2e308})", "error: json: number out of range at offset 5"}};
INSTANTIATE_TEST_SUITE_P(NumberErrors, ParseJSON, ::testing::ValuesIn(kNumberErrors));

// The same leading zero reads differently by place: in "01" the 0 is already a whole top-level
// value, whereas in "[01]" of kSyntaxErrors the 1 stands where a comma or bracket is due. In {}
// "\q" the opening quote at offset 3 is the fault, and the bad escape inside the string is not
// reached.
constexpr JsonCase kTextAfterValue[] = {
    JsonCase{"1 2", "error: json: invalid character '2' after top-level value at offset 2"},
    JsonCase{"1 x", "error: json: invalid character 'x' after top-level value at offset 2"},
    JsonCase{"01", "error: json: invalid character '1' after top-level value at offset 1"},
    JsonCase{"1-2", "error: json: invalid character '-' after top-level value at offset 1"},
    JsonCase{"[1] // x", "error: json: invalid character '/' after top-level value at offset 4"},
    JsonCase{R"("a\"b" 1)", "error: json: invalid character '1' after top-level value at offset 7"},
    JsonCase{R"({} "\q")", "error: json: invalid character '\"' after top-level value at offset 3"},
    JsonCase{"{}}", "error: json: invalid character '}' after top-level value at offset 2"},
    JsonCase{std::string_view("1\0", 2),
             R"(error: json: invalid character '\x00' after top-level value at offset 1)"},
    JsonCase{std::string_view("[] \0 1", 6),
             R"(error: json: invalid character '\x00' after top-level value at offset 3)"}};
INSTANTIATE_TEST_SUITE_P(TextAfterValue, ParseJSON, ::testing::ValuesIn(kTextAfterValue));

constexpr JsonCase kStringErrors[] = {
    JsonCase{R"("abc)", "error: json: unexpected end of input at offset 4"},
    JsonCase{R"("\)", "error: json: unexpected end of input at offset 2"},
    JsonCase{R"("\u12)", "error: json: unexpected end of input at offset 5"},
    JsonCase{"\"a\nb\"", R"(error: json: invalid character '\n' in string literal at offset 2)"},
    JsonCase{"\"\t\"", R"(error: json: invalid character '\t' in string literal at offset 1)"},
    JsonCase{std::string_view("\"a\0\"", 4),
             R"(error: json: invalid character '\x00' in string literal at offset 2)"},
    JsonCase{R"("a\qb")", "error: json: invalid character 'q' in string escape at offset 3"},
    JsonCase{R"("\')", R"(error: json: invalid character '\'' in string escape at offset 2)"},
    JsonCase{R"("\x41")", "error: json: invalid character 'x' in string escape at offset 2"},
    JsonCase{R"(["\U0041"])", "error: json: invalid character 'U' in string escape at offset 3"},
    JsonCase{R"("\u12x4")", "error: json: invalid character 'x' in string escape at offset 5"},
    JsonCase{R"("\u")", "error: json: invalid character '\"' in string escape at offset 3"},
    JsonCase{"\"\\\xC3\xA9\"", "error: json: invalid character 'é' in string escape at offset 2"},
    // A fault after an earlier one is not reported.
    JsonCase{R"([x, "\q"])", "error: json: invalid character 'x' at offset 1"},
    JsonCase{R"(["\q", x])", "error: json: invalid character 'q' in string escape at offset 3"},
    // A string cannot follow the minus of a number, whatever it holds.
    JsonCase{R"(-"\q")", "error: json: invalid character '\"' at offset 1"},
    JsonCase{"-\"\x01\"", "error: json: invalid character '\"' at offset 1"}};
INSTANTIATE_TEST_SUITE_P(StringErrors, ParseJSON, ::testing::ValuesIn(kStringErrors));

// Offsets count the caller's bytes, not the three bytes of each U+FFFD read in their place.
constexpr JsonCase kOffsetsAfterInvalidUtf8[] = {
    JsonCase{"[\"\xFF\xFF\" x]", "error: json: invalid character 'x' at offset 6"},
    JsonCase{"[\"\xFF\", 1e999]", "error: json: number out of range at offset 6"},
    JsonCase{"\"\xFF\n\"", R"(error: json: invalid character '\n' in string literal at offset 2)"},
    JsonCase{"\"\xFF\\q\"", "error: json: invalid character 'q' in string escape at offset 3"},
    JsonCase{"\"\xFF\" 2", "error: json: invalid character '2' after top-level value at offset 4"},
    JsonCase{"[\"\xFF\",", "error: json: unexpected end of input at offset 5"},
    JsonCase{"[\"\xE2\x82\",\"\xFF\"] \xFF",
             R"(error: json: invalid character '\xff' after top-level value at offset 11)"}};
// In the first row the bytes are [ at 0, a quote at 1, FF at 2 and 3, a quote at 4, a space at 5
// and x at 6, so 6 is expected. Counted in the replaced text, where the two bad bytes take six,
// the x would be at 10.
INSTANTIATE_TEST_SUITE_P(OffsetsAfterInvalidUtf8, ParseJSON,
                         ::testing::ValuesIn(kOffsetsAfterInvalidUtf8));

// Gives 2 * depth bytes: the innermost list is empty, and the deepest opening bracket is at offset
// depth - 1. The tests below compute their expected offsets from this layout.
std::string nestedArrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(ParseJSONNesting, AcceptsTheLimit) {
  const Result r = parseJSON(nestedArrays(kMaxNestingDepth));
  ASSERT_TRUE(r.ok()) << r.message();
  // The walk goes down through the first element of each list and counts a level before looking
  // inside it, so the empty innermost list is included. The break keeps the code from indexing
  // that empty list. The pointer refers into r, which must stay alive.
  const Value* v = &r.value();
  std::size_t levels = 0;
  while (v->isList()) {
    ++levels;
    if (v->asList().empty()) break;
    v = &v->asList()[0];
  }
  EXPECT_EQ(levels, kMaxNestingDepth);
}

// The message of a bracket beyond the limit at `offset`.
std::string tooDeepAt(std::size_t offset) {
  // There is no "error: " prefix, because callers compare this with message() and not with
  // describe().
  return "json: nesting too deep at offset " + std::to_string(offset);
}

// With offsets starting at 0, the first bracket over the limit in a plain run is at
// kMaxNestingDepth. Each {"a": takes five bytes, which puts the first brace over the limit at 5 *
// kMaxNestingDepth. Those objects are left unclosed, so this also shows that depth is refused
// before the end of input is noticed.
TEST(ParseJSONNesting, RefusesTheBracketBeyondTheLimit) {
  EXPECT_EQ(parseJSON(nestedArrays(kMaxNestingDepth + 1)).message(), tooDeepAt(kMaxNestingDepth));
  std::string objects;
  for (std::size_t i = 0; i <= kMaxNestingDepth; ++i) objects += R"({"a":)";
  EXPECT_EQ(parseJSON(objects).message(), tooDeepAt(5 * kMaxNestingDepth));
  // Siblings do not add up: only the depth counts.
  const std::string wide =
      "[" + nestedArrays(kMaxNestingDepth - 1) + "," + nestedArrays(kMaxNestingDepth - 1) + "]";
  EXPECT_TRUE(parseJSON(wide).ok());
  // With N for the limit: the outer bracket is at 0, the first sibling fills 1 to 2N - 2, the
  // comma is at 2N - 1 and the second inner bracket at 2N. The N - 1 brackets after it end at 3N -
  // 1, and that last one is at depth N + 1.
  const std::string deeper =
      "[" + nestedArrays(kMaxNestingDepth - 1) + ",[" + nestedArrays(kMaxNestingDepth - 1) + "]]";
  EXPECT_EQ(parseJSON(deeper).message(), tooDeepAt(3 * kMaxNestingDepth - 1));
}

// Closed or not, the run fails at the same bracket, so the missing end plays no part. In the
// dataset form the object itself uses up one level: the brackets start at offset 5, and the one
// numbered kMaxNestingDepth is the first too deep, at 5 + kMaxNestingDepth - 1.
TEST(ParseJSONNesting, HundredThousandBrackets) {
  const std::string open(100000, '[');
  EXPECT_EQ(parseJSON(open).message(), tooDeepAt(kMaxNestingDepth));
  EXPECT_EQ(parseJSON(open + std::string(100000, ']')).message(), tooDeepAt(kMaxNestingDepth));
  EXPECT_EQ(parseJSON(std::string(100000, ']')).message(),
            "json: invalid character ']' at offset 0");
  EXPECT_EQ(parseJSONDataset("{\"a\":" + open).message(), tooDeepAt(kMaxNestingDepth + 4));
}

// Linear time: none of these may hang. A quadratic step would take hours on these sizes.
TEST(ParseJSONLongText, TenMegabyteString) {
  const std::size_t size = 10 * 1000 * 1000;
  std::string text = "\"";
  while (text.size() < size) text += "abc\\n\xC3\xA9\xFF\\u00e9 ";
  text += "\"";
  const Result r = parseJSON(text);
  ASSERT_TRUE(r.ok()) << r.message();
  // One round decodes to 12 bytes: abc, a newline, two bytes for é, three for U+FFFD, two for the
  // second é and a space. Taking 15 bytes therefore reaches into the second round and checks that
  // it joins on correctly.
  EXPECT_EQ(r.value().asString().substr(0, 15), "abc\n\xC3\xA9\xEF\xBF\xBD\xC3\xA9 abc");
}

// A round is 29 bytes and five elements, which makes about 170000 elements in all. The bound of
// size / 40, or 25000, is loose on purpose and only shows that the list was not cut short. The
// closing "0]" supplies the element that the last comma calls for.
TEST(ParseJSONLongText, MegabyteArrayAndNumbers) {
  const std::size_t size = 1000 * 1000;
  std::string array = "[";
  while (array.size() < size) array += "1.5,-2,\"x\",null,{\"k\":[true]},";
  array += "0]";
  const Result list = parseJSON(array);
  ASSERT_TRUE(list.ok()) << list.message();
  EXPECT_GT(list.value().asList().size(), size / 40);

  // A million digits before the point overflow float64, while the same digits after the point form
  // a valid number. The second text thus fails only at the stray 1: three bytes of "[0.", a
  // million digits and a space put it at 1000004.
  const std::string digits(size, '7');
  EXPECT_EQ(parseJSON(digits).message(), "json: number out of range at offset 0");
  EXPECT_EQ(parseJSON("[0." + digits + " 1]").message(),
            "json: invalid character '1' at offset 1000004");
}

// ---------------------------------------------------------------------------------------------
// Datasets

TEST(ParseJSONDataset, SplitsIntegersFromFloats) {
  // The split follows the spelling as well as the size: 1.0 and 1e2 are float64 although they are
  // whole, and -0 is the integer 0, so it loses the sign that parseJSON keeps. An integer outside
  // the int64 range falls back to float64. The top-level object becomes an AnyMap, while the
  // objects nested in it are Maps.
  const Result r = parseJSONDataset(R"({
    "i": 1, "neg": -5, "zero": -0, "max": 9223372036854775807, "min": -9223372036854775808,
    "over": 9223372036854775808, "under": -9223372036854775809, "f": 1.0, "e": 1e2,
    "s": "x", "b": true, "z": null,
    "o": {"k": 7, "f": 0.5}, "l": [1, 2.5, 18446744073709551615]
  })");
  ASSERT_TRUE(r.ok()) << r.message();
  ASSERT_TRUE(r.value().isAnyMap());
  const AnyMap& m = r.value().asAnyMap();
  const auto at = [&m](std::string_view key) { return m.at(Value(key)); };
  EXPECT_EQ(at("i"), Value::Int64(1));
  EXPECT_EQ(at("neg"), Value::Int64(-5));
  EXPECT_EQ(at("zero"), Value::Int64(0));
  EXPECT_EQ(at("max"), Value::Int64(9223372036854775807));
  // The minimum cannot be written as a literal: C++ reads the minus as an operator applied to
  // 9223372036854775808, which does not fit in int64.
  EXPECT_EQ(at("min"), Value::Int64(std::numeric_limits<std::int64_t>::min()));
  EXPECT_EQ(at("over"), Value(9223372036854775808.0));
  // -9223372036854775809 rounds to -2^63, the same number as "min", but it must arrive as a
  // float64 because the text was outside the range.
  EXPECT_EQ(at("under"), Value(-9223372036854775808.0));
  EXPECT_EQ(at("f"), Value(1.0));
  EXPECT_EQ(at("e"), Value(100.0));
  EXPECT_EQ(at("s"), Value("x"));
  EXPECT_EQ(at("b"), Value(true));
  EXPECT_EQ(at("z"), Value());
  EXPECT_EQ(at("o"), Value(Map{{"k", Value::Int64(7)}, {"f", 0.5}}));
  EXPECT_EQ(at("l"), Value(List{Value::Int64(1), 2.5, 18446744073709551615.0}));
  // The text has 14 members. The count catches an extra entry, which the lookups by key above
  // would miss.
  EXPECT_EQ(m.size(), 14u);
  for (const auto& [key, item] : m) EXPECT_TRUE(key.isString());
}

// The replacement may change the kind of the value, here from an integer to a string. An object
// without members is a valid dataset and gives an empty map.
TEST(ParseJSONDataset, LaterDuplicateWins) {
  EXPECT_EQ(describe(parseJSONDataset(R"({"a":1,"b":{},"a":"x"})")), "anymap map[a:x b:map[]]");
  EXPECT_EQ(describe(parseJSONDataset(" {} ")), "anymap map[]");
}

// A top-level value of another kind is refused at its first character: "[" alone is reported as
// not an object, not as cut short. The offset is that of the value after any white space, hence 3
// for " \n 1".
TEST(ParseJSONDataset, Errors) {
  const JsonCase cases[] = {
      {"[1]", "error: json: top-level value is not an object at offset 0"},
      {" \n 1", "error: json: top-level value is not an object at offset 3"},
      {R"("s")", "error: json: top-level value is not an object at offset 0"},
      {"null", "error: json: top-level value is not an object at offset 0"},
      {"[", "error: json: top-level value is not an object at offset 0"},
      {"", "error: json: unexpected end of input at offset 0"},
      {"{", "error: json: unexpected end of input at offset 1"},
      {"x", "error: json: invalid character 'x' at offset 0"},
      {R"({"a":1} x)", "error: json: invalid character 'x' after top-level value at offset 8"},
      {R"({"a":1e999})", "error: json: number out of range at offset 5"},
      {"{\"a\":\"\\q\"}", "error: json: invalid character 'q' in string escape at offset 7"},
  };
  for (const JsonCase& c : cases) {
    EXPECT_EQ(describe(parseJSONDataset(c.input)), c.expected) << c.input;
  }
}

// ---------------------------------------------------------------------------------------------
// Datasets read from a source

// The text given a few bytes at a time; past its end, a failure when `failure` is set.
class ChunkSource : public JSONSource {
 public:
  // The source keeps only a view, so the text must outlive it. The chunk must be at least 1: with
  // 0, readMore would go on returning true without adding anything.
  ChunkSource(std::string_view text, std::size_t chunk, std::string failure = "")
      : text_(text), chunk_(chunk), failure_(std::move(failure)) {}
  // Returns true after adding at least one byte and false, with the buffer untouched, once the
  // text is used up. The last piece may be short: 10 bytes in chunks of 7 come as 7 and then 3.
  bool readMore(TextBuffer& text) override {
    ++reads_;
    if (given_ == text_.size()) return false;
    const std::size_t n = std::min(chunk_, text_.size() - given_);
    // The order matters: room(n) provides the place to write, the copy fills it, and only then
    // does grow(n) count the bytes as part of the text.
    text_.copy(text.room(n), n, given_);
    text.grow(n);
    given_ += n;
    return true;
  }
  // The failure appears only once the whole text has been handed out, like a stream that breaks
  // off after good data. Before that point, or when none was given, there is nothing to report.
  [[nodiscard]] std::optional<Error> failure() const override {
    if (given_ < text_.size() || failure_.empty()) return std::nullopt;
    return Error{failure_};
  }
  // Lets a test check how far the parser read, which the result alone does not show.
  [[nodiscard]] std::size_t given() const noexcept { return given_; }
  [[nodiscard]] std::size_t reads() const noexcept { return reads_; }

 private:
  std::string_view text_;
  std::size_t chunk_;
  std::string failure_;
  std::size_t given_ = 0;
  std::size_t reads_ = 0;
};

// Every text of the tables above, alone and as the member of an object, read from a source in
// pieces of several sizes, decodes as the whole text does: the same value or the same error at
// the same offset.
class ParseJSONDatasetFromSource : public ::testing::TestWithParam<JsonCase> {};

// The expected column is not used, since it describes parseJSON, whose numbers and top-level rules
// differ; the whole-text dataset result is the reference instead. A chunk of 1 splits every
// escape, number and multi-byte character, while 4096 delivers each of these short texts in one
// piece.
TEST_P(ParseJSONDatasetFromSource, DecodesAsTheWholeText) {
  const std::string input(GetParam().input);
  // Alone, most rows stop at the rule that the top level must be an object. The two wrapped forms
  // bring the same bytes to the value parser, as a member and as a list element. Copying the view
  // by its length keeps the NUL bytes.
  for (const std::string& text : {input, R"({"k":)" + input + "}", "{\"k\": [" + input + "] }"}) {
    const std::string whole = describe(parseJSONDataset(text));
    for (const std::size_t chunk : {1, 2, 7, 64, 4096}) {
      ChunkSource source(text, chunk);
      EXPECT_EQ(describe(parseJSONDataset(source)), whole) << "pieces of " << chunk;
    }
  }
}

// The tables are shared with ParseJSON, so a row added above is tested here too, as 3 texts in 5
// chunk sizes. A new table needs an instantiation of its own for each of the two suites.
INSTANTIATE_TEST_SUITE_P(Kinds, ParseJSONDatasetFromSource, ::testing::ValuesIn(kKinds));
INSTANTIATE_TEST_SUITE_P(Strings, ParseJSONDatasetFromSource, ::testing::ValuesIn(kStrings));
INSTANTIATE_TEST_SUITE_P(DuplicateKeys, ParseJSONDatasetFromSource,
                         ::testing::ValuesIn(kDuplicateKeys));
INSTANTIATE_TEST_SUITE_P(SyntaxErrors, ParseJSONDatasetFromSource,
                         ::testing::ValuesIn(kSyntaxErrors));
INSTANTIATE_TEST_SUITE_P(NumberErrors, ParseJSONDatasetFromSource,
                         ::testing::ValuesIn(kNumberErrors));
INSTANTIATE_TEST_SUITE_P(TextAfterValue, ParseJSONDatasetFromSource,
                         ::testing::ValuesIn(kTextAfterValue));
INSTANTIATE_TEST_SUITE_P(StringErrors, ParseJSONDatasetFromSource,
                         ::testing::ValuesIn(kStringErrors));
INSTANTIATE_TEST_SUITE_P(OffsetsAfterInvalidUtf8, ParseJSONDatasetFromSource,
                         ::testing::ValuesIn(kOffsetsAfterInvalidUtf8));

// A text that is invalid early is read no further than a little past its fault.
TEST(ParseJSONDatasetFromSource, StopsReadingAtTheFault) {
  // The three long strings must stay alive through the loop, because the cases and the sources
  // only view them.
  const std::string zeros(1 << 20, '\0');
  const std::string invalid = R"({"a":[1,2,x)" + std::string(1 << 20, ' ') + "]}";
  const std::string badString = "{\"a\":\"\x01" + std::string(1 << 20, 'x') + "\"}";
  const JsonCase cases[] = {
      {zeros, R"(error: json: invalid character '\x00' at offset 0)"},
      {invalid, "error: json: invalid character 'x' at offset 10"},
      {badString, R"(error: json: invalid character '\x01' in string literal at offset 6)"},
  };
  for (const JsonCase& c : cases) {
    ChunkSource source(c.input, 100);
    EXPECT_EQ(describe(parseJSONDataset(source)), c.expected);
    // Each fault lies in the first 100 bytes, so one read is enough to find it. The bound leaves
    // room for one more read out of more than a million bytes.
    EXPECT_LE(source.given(), 200u);
  }
}

// Where the source fails, the result is its failure, unless a fault comes first.
TEST(ParseJSONDatasetFromSource, ReportsTheSourceFailureItReaches) {
  // The text comes three bytes at a time, and the source fails as soon as it has run out.
  const auto decode = [](std::string_view text) {
    ChunkSource source(text, 3, "cannot read the rest");
    return describe(parseJSONDataset(source));
  };
  // Even a complete object is not accepted, because the parser must still learn whether anything
  // follows it, and that read ends in the failure.
  EXPECT_EQ(decode(R"({"a":1})"), "error: cannot read the rest");
  EXPECT_EQ(decode(R"({"a":[1,2)"), "error: cannot read the rest");
  EXPECT_EQ(decode(R"({"a":"abc)"), "error: cannot read the rest");
  EXPECT_EQ(decode(R"({"a":1} )"), "error: cannot read the rest");
  // The six bytes are used up by the second read, so the source already reports its failure when
  // the x is examined. The fault in the text still takes precedence.
  EXPECT_EQ(decode(R"({"a":x)"), "error: json: invalid character 'x' at offset 5");
  EXPECT_EQ(decode(R"({"a":1} x)"),
            "error: json: invalid character 'x' after top-level value at offset 8");
  EXPECT_EQ(decode(R"([1,2)"), "error: json: top-level value is not an object at offset 0");
  // The same text from a source without a failure decodes normally, which shows that the error in
  // the first check came from the source alone.
  ChunkSource whole(R"({"a":1})", 3);
  EXPECT_EQ(describe(parseJSONDataset(whole)), "anymap map[a:1]");
}

// A token longer than the memory limit allows is refused before it is handed to the parser,
// and the source is read no further than the limit says.
TEST(ParseJSONDatasetFromSource, RefusesATokenTooLargeWithoutReadingAllOfIt) {
  // The token is ten times the limit, yet at most a quarter of the limit may be read: 262144
  // bytes, or 64 chunks of 4096. The refusal must therefore come while the token is still growing,
  // not after its end has been found. Its message carries no offset.
  constexpr std::size_t kLimit = std::size_t{1} << 20;
  const std::string text = R"({"a":")" + std::string(10 * kLimit, 'x') + R"("})";
  ChunkSource source(text, 4096);
  EXPECT_EQ(describe(parseJSONDataset(source, kLimit)), "error: json: dataset too large");
  EXPECT_LE(source.given(), kLimit / 4);
  // A number has no closing mark and ends only at the next character that cannot belong to it, so
  // a long run of digits needs the same bound as a string.
  const std::string digits = R"({"a":)" + std::string(10 * kLimit, '7') + "}";
  ChunkSource number(digits, 4096);
  EXPECT_EQ(describe(parseJSONDataset(number, kLimit)), "error: json: dataset too large");
  EXPECT_LE(number.given(), kLimit / 4);
}

}  // namespace
}  // namespace pipette::data
