// The JSON writer: every string escape, invalid UTF-8, numbers of every kind, lists and maps,
// the nesting limit and every error.
#include "pipette/data/text/json_writer.hpp"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <limits>
#include <string>

#include "pipe_helpers.hpp"
#include "pipette/data/limits.hpp"

namespace pipette::data {
namespace {

using testing::describe;

// One text and the whole JSON literal it must become, quotes included. Both members are views, so
// a row has to point at literals that outlive the test. A text with a zero byte needs its length
// given, because a view made from a plain literal stops at the first zero.
struct EscapeCase {
  std::string_view text;
  std::string_view json;
  // GoogleTest finds this friend through the argument's type when it prints a parameter. Without
  // it the fallback would dump the raw bytes of the struct, pointers included, instead of the
  // text.
  friend void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.text));
  }
};

class AppendJSONString : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(AppendJSONString, WritesAndCounts) {
  // The string starts with content so that a writer that clears or overwrites its target fails
  // here.
  std::string out = "x";
  appendJSONString(out, GetParam().text);
  EXPECT_EQ(out, "x" + std::string(GetParam().json));
  // The size counts both quotes and the escapes at their written length: three bytes of newline,
  // return and tab take 2 + 3 * 2 = 8.
  EXPECT_EQ(jsonStringSize(GetParam().text), GetParam().json.size());
}

// Only the quote, backslash, newline, return and tab have two-byte escapes; backspace and form
// feed take the six-byte form although JSON has short names for them. U+2028 and U+2029 are
// escaped, and their neighbours U+2027 and U+202A pin both ends of that range. Bad UTF-8 is
// replaced byte by byte, not sequence by sequence: the cut-off E2 82 gives two replacements, the
// encoded surrogate ED A0 80 gives three.
INSTANTIATE_TEST_SUITE_P(
    Escapes, AppendJSONString,
    ::testing::Values(
        EscapeCase{"", R"("")"}, EscapeCase{"abc", R"("abc")"}, EscapeCase{"a\"b", R"("a\"b")"},
        EscapeCase{"a\\b", R"("a\\b")"}, EscapeCase{"\n\r\t", R"("\n\r\t")"},
        EscapeCase{"\b\f\v", R"("\u0008\u000c\u000b")"},
        EscapeCase{std::string_view("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        EscapeCase{"<a>&", R"("\u003ca\u003e\u0026")"},
        // DEL, the apostrophe, the slash and all valid non-ASCII characters are copied.
        EscapeCase{"\x7f'/ ~", "\"\x7f'/ ~\""},
        EscapeCase{"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD",
                   "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD\""},
        EscapeCase{"\xE2\x80\xA8\xE2\x80\xA9", R"("\u2028\u2029")"},
        EscapeCase{"\xE2\x80\xA7\xE2\x80\xAA", "\"\xE2\x80\xA7\xE2\x80\xAA\""},
        // Each byte that is not part of valid UTF-8 is one \ufffd.
        EscapeCase{"\xFF", R"("\ufffd")"},
        EscapeCase{"a\x80"
                   "b",
                   R"("a\ufffdb")"},
        EscapeCase{"\xE2\x82", R"("\ufffd\ufffd")"}, EscapeCase{"\xC0\xAF", R"("\ufffd\ufffd")"},
        EscapeCase{"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
        EscapeCase{"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
        EscapeCase{"\xF0\x9F\x98", R"("\ufffd\ufffd\ufffd")"},
        EscapeCase{"<\xE2\x80\xA8\xFF\"\xC3\xA9", "\"\\u003c\\u2028\\ufffd\\\"\xC3\xA9\""}));

// Derives the expected escape by rule for each of the 256 byte values, so a gap in the table above
// cannot hide a wrong one. The counter is an int because a char could never reach 256 and the loop
// would not end.
TEST(AppendJSONStringBytes, EveryByteAlone) {
  for (int b = 0; b < 256; ++b) {
    // The count constructor keeps byte 0 as a text of length one; made from a C string it would be
    // empty.
    const std::string text(1, static_cast<char>(b));
    std::string expected;
    if (b == '"' || b == '\\') {
      expected = "\\" + text;
    } else if (b == '\n' || b == '\r' || b == '\t') {
      // assign returns the string itself, so the letter lands behind the backslash and the result
      // is two characters.
      expected.assign(1, '\\').push_back(b == '\n' ? 'n' : b == '\r' ? 'r' : 't');
    } else if (b < 0x20 || b == '<' || b == '>' || b == '&') {
      constexpr char kHex[] = "0123456789abcdef";
      expected = std::string("\\u00") + kHex[b >> 4] + kHex[b & 0xF];
    } else if (b >= 0x80) {
      // Alone, a byte from 0x80 up is a continuation without a lead, a lead without its
      // continuation, or never valid, so it becomes one replacement.
      expected = "\\ufffd";
    } else {
      // DEL (0x7f) also ends up here: it is copied, unlike the control bytes below 0x20.
      expected = text;
    }
    std::string out;
    appendJSONString(out, text);
    EXPECT_EQ(out, "\"" + expected + "\"") << "byte " << b;
    EXPECT_EQ(jsonStringSize(text), out.size()) << "byte " << b;
  }
}

// The expected text covers both outcomes in one column: the kind and content of a result, or
// "error: " and the message. The table for mapToJSON uses the same struct.
struct ValueCase {
  Value value;
  std::string_view expected;  // describe() of toJSON
};

TEST(ToJSON, EveryKind) {
  const double inf = std::numeric_limits<double>::infinity();
  // Floats switch to an exponent at 1e21 and below 0.000001, and a Float32 keeps the digits of its
  // own width. Map keys come out sorted whatever order they were given in: b, a and the empty key
  // are written as empty, a, b. A bad value deep inside a list or map fails the whole call, and an
  // AnyMap is refused even when it is empty.
  const ValueCase cases[] = {
      {Value(), "string null"},
      {true, "string true"},
      {false, "string false"},
      {42, "string 42"},
      {Value::Int8(-128), "string -128"},
      {Value::Int16(-300), "string -300"},
      {Value::Int32(70000), "string 70000"},
      {Value::Int64(std::numeric_limits<std::int64_t>::min()), "string -9223372036854775808"},
      {Value::Uint8(255), "string 255"},
      {Value::Uint16(65535), "string 65535"},
      {Value::Uint32(4294967295U), "string 4294967295"},
      {Value::Uint(0), "string 0"},
      {Value::Uint64(std::numeric_limits<std::uint64_t>::max()), "string 18446744073709551615"},
      {1.5, "string 1.5"},
      {-0.0, "string -0"},
      {1e20, "string 100000000000000000000"},
      {1e21, "string 1e+21"},
      {0.000001, "string 0.000001"},
      {1.5e-7, "string 1.5e-7"},
      {5e-324, "string 5e-324"},
      {Value::Float32(0.1F), "string 0.1"},
      {Value::Float32(16777216.0F), "string 16777216"},
      {Value::Float32(3.4028235e38F), "string 3.4028235e+38"},
      {"a<b", R"(string "a\u003cb")"},
      {List{}, "string []"},
      {List{1, "x", nullptr, List{true, 2.5}}, R"(string [1,"x",null,[true,2.5]])"},
      {Strings{}, "string []"},
      {Strings{"a", "<", ""}, R"(string ["a","\u003c",""])"},
      {Map{}, "string {}"},
      {Map{{"b", 1}, {"a", Map{}}, {"", List{}}}, R"(string {"":[],"a":{},"b":1})"},
      {Map{{"<\xFF", Strings{"&"}}}, R"(string {"\u003c\ufffd":["\u0026"]})"},
      // Values without a JSON form.
      {std::nan(""), "error: json: unsupported value: NaN"},
      {inf, "error: json: unsupported value: +Inf"},
      {-inf, "error: json: unsupported value: -Inf"},
      {Value::Float32(std::numeric_limits<float>::quiet_NaN()),
       "error: json: unsupported value: NaN"},
      {Value::Float32(-std::numeric_limits<float>::infinity()),
       "error: json: unsupported value: -Inf"},
      {List{1, Map{{"a", inf}}}, "error: json: unsupported value: +Inf"},
      {AnyMap{}, "error: json: unsupported type: pipette::data::AnyMap"},
      {Map{{"a", AnyMap{{"x", 1}}}}, "error: json: unsupported type: pipette::data::AnyMap"},
      {Value::Other(std::any(1)), "error: json: unsupported type: other"},
      // The first value without a JSON form decides.
      {List{Value::Other(std::any(1)), std::nan("")}, "error: json: unsupported type: other"},
  };
  for (const ValueCase& c : cases) {
    EXPECT_EQ(describe(toJSON(c.value)), c.expected) << to_string(c.value);
  }
}

// mapToJSON accepts the AnyMap that toJSON refuses, but only as the outermost value: an AnyMap
// nested in it is still an unsupported type.
TEST(MapToJSONWriter, KeysMustBeStrings) {
  const ValueCase cases[] = {
      {AnyMap{}, "string {}"},
      {AnyMap{{"b", 1}, {"a", "<x>"}}, R"(string {"a":"\u003cx\u003e","b":1})"},
      {AnyMap{{1, "x"}}, "error: invalid key type for json conversion"},
      {AnyMap{{"a", 1}, {Value(), 2}, {"b", 3}}, "error: invalid key type for json conversion"},
      // The keys are checked before any value is written.
      {AnyMap{{"a", std::nan("")}, {List{}, 1}}, "error: invalid key type for json conversion"},
      {AnyMap{{"a", std::nan("")}}, "error: json: unsupported value: NaN"},
      {AnyMap{{"a", AnyMap{}}}, "error: json: unsupported type: pipette::data::AnyMap"},
  };
  for (const ValueCase& c : cases) {
    // asAnyMap needs each row of this table to hold an AnyMap, so other kinds of value do not
    // belong in it.
    EXPECT_EQ(describe(mapToJSON(c.value.asAnyMap())), c.expected) << to_string(c.value);
  }
}

// `levels` lists one inside the other, the innermost holding `inner` (or nothing).
Value nestedLists(std::size_t levels, const Value* inner = nullptr) {
  // This is already level one, which is why the loop starts at 1: levels = 3 wraps twice and gives
  // [[[]]]. A count of 0 still gives one list.
  Value v = inner ? List{*inner} : List{};
  for (std::size_t i = 1; i < levels; ++i) v = List{std::move(v)};
  return v;
}

// Counts as nestedLists does, with the empty innermost map as a level: 2 gives {"k":{}}.
Value nestedMaps(std::size_t levels) {
  Value v = Map{};
  for (std::size_t i = 1; i < levels; ++i) v = Map{{"k", std::move(v)}};
  return v;
}

TEST(ToJSONNesting, TheLimitIsWrittenAndTheLevelBeyondRefused) {
  const std::size_t limit = kMaxNestingDepth;
  const Result atLimit = toJSON(nestedLists(limit));
  ASSERT_TRUE(atLimit.ok()) << atLimit.message();
  EXPECT_EQ(atLimit.value().asString(), std::string(limit, '[') + std::string(limit, ']'));
  const Value one = 1;
  // A number inside the deepest list adds no level, so this still fits.
  EXPECT_TRUE(toJSON(nestedLists(limit, &one)).ok());
  EXPECT_EQ(toJSON(nestedLists(limit + 1)).message(), "json: nesting too deep");
  EXPECT_EQ(toJSON(nestedLists(limit + 1, &one)).message(), "json: nesting too deep");

  // A list of strings is a level of its own.
  const Value strings = Strings{"a"};
  // limit - 1 lists plus the list of strings make exactly the limit; one more list goes over it.
  EXPECT_TRUE(toJSON(nestedLists(limit - 1, &strings)).ok());
  EXPECT_EQ(toJSON(nestedLists(limit, &strings)).message(), "json: nesting too deep");

  EXPECT_TRUE(toJSON(nestedMaps(limit)).ok());
  EXPECT_EQ(toJSON(nestedMaps(limit + 1)).message(), "json: nesting too deep");
  // The map that mapToJSON writes is the first level.
  EXPECT_TRUE(mapToJSON(AnyMap{{"k", nestedMaps(limit - 1)}}).ok());
  // The outer map plus limit nested ones are limit + 1 levels.
  EXPECT_EQ(mapToJSON(AnyMap{{"k", nestedMaps(limit)}}).message(), "json: nesting too deep");
}

// A string whose escapes would pass kMaxResultSize is refused before anything is allocated.
TEST(ToJSONSize, RefusesATextBeyondTheLimit) {
  // 6 * (kMaxResultSize / 6 + 1) + 2 bytes of escapes.
  Value big = std::string((kMaxResultSize / 6) + 1, '<');
  // The short element first means the size has to be summed over the list, not just taken from a
  // top-level string. If the limit were 600, the text would have 101 characters and need 608
  // bytes.
  List list{"x"};
  list.push_back(std::move(big));
  EXPECT_EQ(toJSON(Value(std::move(list))).message(), "result too large");
}

}  // namespace
}  // namespace pipette::data
