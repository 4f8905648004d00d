// The integer commands through the pipe: comparison, conversions, char, the wrapping arithmetic,
// every error text, and the widths that reach the integer handler.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

#include "pipe_helpers.hpp"
#include "pipette/data/internal/command_table.hpp"
#include "pipette/data/vocabulary.hpp"
#include "pipette/tokenizer/token.hpp"

namespace pipette::data {
namespace {

using namespace std::string_view_literals;
using testing::PipeCase;
using testing::run;

// The two ends of the int64 range. Most of the wrap-around and rounding rows below start from one
// of them.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Negative values cannot be written in a pipe (`-` is a command word), so they come from here.
AnyMap integers() {
  // The member "wide" is 2^32 + 65: code that cut it down to 32 bits would see 65 and produce the
  // letter A. The value -1 is the nearest one below zero, for commands that treat negatives apart.
  return AnyMap{
      {"n", Value::Int64(-7)},
      {"neg1", Value::Int64(-1)},
      {"min", Value::Int64(kMin)},
      {"max", Value::Int64(kMax)},
      {"wide", Value::Int64((std::int64_t{1} << 32) + 65)},
  };
}

// One fixture serves all the tables below. Each instantiation adds its rows under its own prefix,
// so a new group of cases needs no new test body.
class IntegerPipe : public ::testing::TestWithParam<PipeCase> {};

// The described result starts with the kind, so "int64 7" and "float64 7" are different outcomes
// and a row tests the conversion as well as the number.
TEST_P(IntegerPipe, Evaluates) {
  EXPECT_EQ(run(GetParam().pipe, integers()), GetParam().expected) << GetParam().pipe;
}

// The argument is turned into an integer before comparing, so 5.9 becomes 5 and equals 5. Two
// further arguments choose the result, the first when equal and the second when not. With only one
// of them, a match gives that text, but a mismatch has nothing to choose and gives the plain
// false.
INSTANTIATE_TEST_SUITE_P(
    Equals, IntegerPipe,
    ::testing::Values(
        PipeCase{"static:5 | equals:5", "bool true"}, PipeCase{"static:5 | eq:6", "bool false"},
        PipeCase{"static:5 | equal:5.9", "bool true"},      // the float argument is truncated
        PipeCase{"static:0 | ?:abc", "bool true"},          // a keyword reads as 0
        PipeCase{R"(static:0 | equals:"7")", "bool true"},  // so does a quoted string
        PipeCase{"static:0 | equals:add", "bool true"},     // and a command word
        PipeCase{"index:min | equals:1e30", "bool true"},   // beyond int64 reads as the minimum
        PipeCase{"static:5 | equals:5:1:0", "string 1"},    // the chosen text stays a string
        PipeCase{"static:5 | equals:6:1:0", "string 0"},
        PipeCase{"static:5 | equals:6:a", "bool false"},
        PipeCase{R"(static:5 | equals:5:"a b")", "string a b"},
        PipeCase{"static:5 | equals", "error: missing value for equals command"},
        PipeCase{"static:5 | ?", "error: missing value for equals command"}));

// A double holds integers exactly up to 2^53. 9007199254740993 is 2^53 + 1, halfway between two
// doubles, and goes to the even one, 2^53. The minimum, -2^63, is a power of two and converts
// exactly; the zeros at its end come from printing the shortest digits. As a boolean, any value
// but zero is true, negatives included.
INSTANTIATE_TEST_SUITE_P(
    Conversions, IntegerPipe,
    ::testing::Values(PipeCase{"static:42 | tointeger", "int64 42"},
                      PipeCase{"index:min | int", "int64 -9223372036854775808"},
                      PipeCase{"static:7 | tostring:8", "string 7"},  // arguments are ignored
                      PipeCase{"index:n | str", "string -7"},
                      PipeCase{"index:max | tostring", "string 9223372036854775807"},
                      PipeCase{"index:min | tostring", "string -9223372036854775808"},
                      PipeCase{"index:n | tojson", "string -7"},
                      PipeCase{"static:0 | json", "string 0"},
                      PipeCase{"static:7 | tofloat", "float64 7"},
                      PipeCase{"static:9007199254740993 | tofloat",
                               "float64 9007199254740992"},  // nearest double
                      PipeCase{"index:min | float", "float64 -9223372036854776000"},
                      PipeCase{"index:n | tonumber", "float64 -7"},
                      PipeCase{"static:9007199254740993 | number", "float64 9007199254740992"},
                      PipeCase{"static:0 | toboolean", "bool false"},
                      PipeCase{"index:neg1 | tobool", "bool true"},
                      PipeCase{"index:min | bool", "bool true"}));

// The rows sit on both sides of each change in UTF-8 length: 127 takes one byte and 128 two, 2047
// two and 2048 three, 65536 four. 1114111 is the last code point, and anything above it or below
// zero gives the replacement character. The row for 0 needs the sv suffix, because a plain literal
// would end at its NUL byte and lose the character being tested.
INSTANTIATE_TEST_SUITE_P(
    Char, IntegerPipe,
    ::testing::Values(
        PipeCase{"static:65 | char", "string A"}, PipeCase{"static:0 | chr", "string \0"sv},
        PipeCase{"static:127 | char", "string \x7f"},
        PipeCase{"static:128 | char", "string \xC2\x80"},
        PipeCase{"static:2047 | char", "string \xDF\xBF"},
        PipeCase{"static:2048 | char", "string \xE0\xA0\x80"},
        PipeCase{"static:55295 | char", "string \xED\x9F\xBF"},  // last before the surrogates
        PipeCase{"static:55296 | char", "string \xEF\xBF\xBD"},  // surrogates give U+FFFD
        PipeCase{"static:57343 | char", "string \xEF\xBF\xBD"},
        PipeCase{"static:57344 | char", "string \xEE\x80\x80"},
        PipeCase{"static:65536 | char", "string \xF0\x90\x80\x80"},
        PipeCase{"static:1114111 | char", "string \xF4\x8F\xBF\xBF"},
        PipeCase{"static:1114112 | char", "string \xEF\xBF\xBD"},
        PipeCase{"index:neg1 | char", "string \xEF\xBF\xBD"},
        PipeCase{"index:min | char", "string \xEF\xBF\xBD"},
        PipeCase{"index:max | char", "string \xEF\xBF\xBD"},
        // 2^32 + 65 is no code point, whatever its low 32 bits say.
        PipeCase{"index:wide | char", "string \xEF\xBF\xBD"}));

// Arguments are truncated before the operation, so 3 times 2.5 is 3 times 2, which is 6. Results
// wrap modulo 2^64: the maximum times 2 is 2^64 - 2, which reads as -2, and the minimum times 2 is
// exactly 2^64, which reads as 0. The error for a missing argument names the command in full even
// when the pipe used a short form such as +.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, IntegerPipe,
    ::testing::Values(
        PipeCase{"static:1 | add:2", "int64 3"}, PipeCase{"static:1 | +:2", "int64 3"},
        PipeCase{"static:1 | add:2.9", "int64 3"},  // truncated toward zero first
        PipeCase{"static:3 | multiply:2.5", "int64 6"}, PipeCase{"static:3 | mul:4", "int64 12"},
        PipeCase{"static:3 | *:4", "int64 12"}, PipeCase{R"(static:1 | add:"5")", "int64 1"},
        PipeCase{"static:1 | add:abc", "int64 1"},
        PipeCase{"static:10 | add:-3", "int64 10"},  // the `-` is the argument, reading 0
        PipeCase{"static:10 | add:add", "int64 10"}, PipeCase{"static:7 | subtract:14", "int64 -7"},
        PipeCase{"static:7 | sub:2", "int64 5"}, PipeCase{"static:7 | -:2", "int64 5"},
        PipeCase{"static:1 | add:2:100", "int64 3"},
        // Wrap-around at both ends.
        PipeCase{"index:max | add:1", "int64 -9223372036854775808"},
        PipeCase{"index:min | subtract:1", "int64 9223372036854775807"},
        PipeCase{"index:max | multiply:2", "int64 -2"},
        PipeCase{"index:min | multiply:2", "int64 0"},
        PipeCase{"index:min | add:index:min", "int64 -9223372036854775808"},  // `index` reads 0
        // A float argument beyond the int64 range reads as the minimum.
        PipeCase{"static:5 | add:1e30", "int64 -9223372036854775803"},
        PipeCase{"static:3 | multiply:1e30", "int64 -9223372036854775808"},
        PipeCase{"index:min | multiply:1e30", "int64 0"},
        PipeCase{"static:1 | add", "error: missing argument for add command"},
        PipeCase{"static:1 | +", "error: missing argument for add command"},
        PipeCase{"static:1 | sub", "error: missing argument for subtract command"},
        PipeCase{"static:1 | -", "error: missing argument for subtract command"},
        PipeCase{"static:1 | mul", "error: missing argument for multiply command"},
        PipeCase{"static:1 | *", "error: missing argument for multiply command"}));

// Division truncates toward zero and the remainder takes the sign of the dividend: -7 divided by 2
// is -3, remainder -1. The zero check has to look at the converted argument and not its text,
// since 0.5, abc and a quoted "2" all read as 0. With the divisor -2^63, a smaller value such as 5
// gives quotient 0 and remainder 5, and only the minimum itself gives 1.
INSTANTIATE_TEST_SUITE_P(
    Division, IntegerPipe,
    ::testing::Values(
        PipeCase{"static:7 | divide:2", "int64 3"}, PipeCase{"index:n | div:2", "int64 -3"},
        PipeCase{"static:7 | /:7", "int64 1"}, PipeCase{"static:7 | divide:8", "int64 0"},
        PipeCase{"index:n | modulo:2", "int64 -1"}, PipeCase{"static:7 | mod:2", "int64 1"},
        PipeCase{"static:7 | %:7", "int64 0"}, PipeCase{"index:n | modulo:7", "int64 0"},
        PipeCase{"index:min | divide:2", "int64 -4611686018427387904"},
        PipeCase{"index:min | modulo:3", "int64 -2"},
        // Divisor -2^63 (a float argument beyond the range).
        PipeCase{"static:5 | divide:1e30", "int64 0"},
        PipeCase{"static:5 | modulo:1e30", "int64 5"},
        PipeCase{"index:min | divide:1e30", "int64 1"},
        PipeCase{"index:min | modulo:1e30", "int64 0"},
        PipeCase{"static:7 | divide:0", "error: divide by zero"},
        PipeCase{"static:7 | divide:0.5", "error: divide by zero"},  // reads as 0
        PipeCase{"static:7 | divide:abc", "error: divide by zero"},
        PipeCase{R"(static:7 | divide:"2")", "error: divide by zero"},
        PipeCase{"static:7 | modulo:0", "error: divide by zero"},
        PipeCase{"index:min | modulo:0.9", "error: divide by zero"},
        PipeCase{"static:7 | divide", "error: missing argument for divide command"},
        PipeCase{"static:7 | /", "error: missing argument for divide command"},
        PipeCase{"static:7 | modulo", "error: missing argument for modulo command"},
        PipeCase{"static:7 | %", "error: missing argument for modulo command"}));

// Unlike the errors for missing arguments, these repeat the word as the pipe wrote it: ! stays !
// and a quoted string keeps its quotes. The value is shown in decimal. Words that mean something
// for other kinds, words unknown everywhere and bare literals all end in the same message.
INSTANTIATE_TEST_SUITE_P(
    Rejected, IntegerPipe,
    ::testing::Values(
        PipeCase{"static:5 | round",
                 "error: round is not a valid command for value of type integer (5)"},
        PipeCase{"static:5 | nop",
                 "error: nop is not a valid command for value of type integer (5)"},
        PipeCase{"static:5 | not",
                 "error: not is not a valid command for value of type integer (5)"},
        PipeCase{"static:5 | !", "error: ! is not a valid command for value of type integer (5)"},
        PipeCase{"static:5 | floor",
                 "error: floor is not a valid command for value of type integer (5)"},
        PipeCase{"static:5 | empty",
                 "error: empty is not a valid command for value of type integer (5)"},
        PipeCase{"static:5 | toupper",
                 "error: toupper is not a valid command for value of type integer (5)"},
        PipeCase{
            "index:min | foo",
            "error: foo is not a valid command for value of type integer (-9223372036854775808)"},
        PipeCase{R"(static:5 | "x")",
                 "error: \"x\" is not a valid command for value of type integer (5)"},
        PipeCase{"static:5 | 7", "error: 7 is not a valid command for value of type integer (5)"}));

// Every width reaches the integer handler as an int64; unsigned values above the int64 range
// wrap to negative ones.
TEST(IntegerDispatch, EveryWidthIsReadAsInt64) {
  // Most widths are given at an edge of their range, so that arithmetic done in the original width
  // would show. An int8 of -128 minus 1 must be -129, and a uint32 at its maximum plus 1 must be
  // 4294967296, not 0.
  const AnyMap dataset{
      {"i", Value::Int(-3)},
      {"i8", Value::Int8(-128)},
      {"i16", Value::Int16(-32768)},
      {"i32", Value::Int32(std::numeric_limits<std::int32_t>::min())},
      {"i64", Value::Int64(kMin)},
      {"u", Value::Uint(5)},
      {"u8", Value::Uint8(200)},
      {"u16", Value::Uint16(65535)},
      {"u32", Value::Uint32(std::numeric_limits<std::uint32_t>::max())},
      {"u64", Value::Uint64(std::numeric_limits<std::uint64_t>::max())},
      {"u63", Value::Uint64(std::uint64_t{1} << 63)},
  };
  // Unsigned values past the int64 range keep their bits: 2^64 - 1 reads as -1, so adding 1 gives
  // 0, and 2^63 reads as the minimum, also when converted to text or float.
  const PipeCase cases[] = {
      {"index:i | add:1", "int64 -2"},
      {"index:i8 | subtract:1", "int64 -129"},
      {"index:i16 | add:1", "int64 -32767"},
      {"index:i32 | subtract:1", "int64 -2147483649"},
      {"index:i64 | tointeger", "int64 -9223372036854775808"},
      {"index:u | multiply:2", "int64 10"},
      {"index:u8 | add:1", "int64 201"},
      {"index:u16 | add:1", "int64 65536"},
      {"index:u32 | add:1", "int64 4294967296"},
      {"index:u64 | add:0", "int64 -1"},
      {"index:u64 | add:1", "int64 0"},
      {"index:u63 | tostring", "string -9223372036854775808"},
      {"index:u63 | tofloat", "float64 -9223372036854776000"},
  };
  for (const PipeCase& c : cases) EXPECT_EQ(run(c.pipe, dataset), c.expected) << c.pipe;
}

// Builds a token without the tokenizer, for values that pipe text cannot spell. Only the key and
// the text are set.
tokenizer::Token makeToken(TokenKey key, std::string_view text) {
  tokenizer::Token token;
  token.key = key;
  token.value = text;
  return token;
}

// The two divisions that a signed machine division cannot make, INT64_MIN / -1 and
// INT64_MIN % -1, need a divisor of -1, which no pipe text can spell; the handler is called
// function is called through the command table with a float token holding it.
TEST(IntegerDivision, ByMinusOneWrapsInsteadOfTrapping) {
  const tokenizer::Token minusOne = makeToken(tokenizer::TokenFloat, "-1.0");
  // Everything below depends on the text "-1.0" being read as the integer -1. If it read as
  // anything else the cases would test another divisor, so the test stops here.
  ASSERT_EQ(minusOne.ValueInt(), -1);
  const tokenizer::Token divide = makeToken(PipeCmdDivide, "divide");
  const tokenizer::Token modulo = makeToken(PipeCmdModulo, "modulo");
  // The layout of a command's tokens: the command word first, then its arguments.
  const tokenizer::Token* divideTokens[] = {&divide, &minusOne};
  const tokenizer::Token* moduloTokens[] = {&modulo, &minusOne};

  struct Case {
    const tokenizer::Token* const* tokens;
    std::int64_t value;
    std::int64_t expected;
  };
  // Negating the maximum fits in an int64, but negating the minimum would give 2^63, one too many,
  // and wraps back to the minimum. The remainder of a division by -1 is 0 for every value.
  const Case cases[] = {
      {divideTokens, kMin, kMin}, {divideTokens, kMax, -kMax}, {divideTokens, -7, 7},
      {moduloTokens, kMin, 0},    {moduloTokens, kMax, 0},     {moduloTokens, -7, 0},
  };
  for (const Case& c : cases) {
    // The count of 2 matches the arrays above, which hold the command and one argument.
    const TokenList tokens(c.tokens, 2);
    const ArgumentReader read(arguments(tokens));
    // The handler is found by the key of the first token, so the division and modulo rows share
    // this one call. It receives the value directly, with no pipe or dataset involved.
    const Result r = findBuiltinCommand(tokens[0]->key)->serve.integer(read.arguments(), c.value);
    // A fatal check, because the value is read from the result on the next line.
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r.value(), Value::Int64(c.expected)) << c.value;
  }
}

// Every command word with arguments of every token kind, on the values at the edges: each
// gives a value or an error with a message, and nothing reaches undefined behaviour (the
// sanitizer build runs this).
TEST(IntegerRobustness, EveryCommandWithEveryArgumentKindGivesAResultOrAnError) {
  // The chosen values cover both ends of the range, -1, zero, an ordinary code point and one
  // beyond 32 bits. Those written with index are looked up in the map passed alongside, so a new
  // name here must also be added to integers().
  testing::expectEveryCommandAnswers(
      {"index:min", "index:max", "index:neg1", "static:0", "static:65", "index:wide"}, integers());
}

}  // namespace
}  // namespace pipette::data
