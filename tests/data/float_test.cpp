// The float commands through the pipe: round and its precision, comparison, conversions, the text
// and JSON forms, floor, ceil, the arithmetic, every error text, and NaN and the infinities
// through every command.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "pipe_helpers.hpp"
#include "pipette/data/vocabulary.hpp"

namespace pipette::data {
namespace {

using testing::PipeCase;
using testing::run;

// Values that a pipe cannot spell (negative ones, NaN, -0) or whose width matters.
AnyMap floats() {
  const double inf = std::numeric_limits<double>::infinity();
  // The entries around 2^63 mark the edges of int64. `two63` is one past its maximum, `m2e63` is
  // exactly its minimum, and `below63` is 2^63 - 1024, because doubles just under 2^63 lie 1024
  // apart. The float32 entries hold values whose double digits differ from their float32 digits.
  return AnyMap{
      {"nan", std::numeric_limits<double>::quiet_NaN()},
      {"inf", inf},
      {"ninf", -inf},
      {"negz", -0.0},
      {"m04", -0.4},
      {"m05", -0.5},
      {"m25", -2.5},
      {"m27", -2.7},
      {"m12345", -1234.5},
      {"two63", 9223372036854775808.0},
      {"m2e63", -9223372036854775808.0},
      {"below63", 9223372036854774784.0},  // the largest double below 2^63
      {"f32", Value::Float32(0.1f)},
      {"f32max", Value::Float32(std::numeric_limits<float>::max())},
  };
}

// The fixture holds no state; it only ties the instantiations below to one test body. GoogleTest
// numbers the cases by position, as in `Equals/FloatPipe.Evaluates/0`, so a case inserted in the
// middle renumbers those after it.
class FloatPipe : public ::testing::TestWithParam<PipeCase> {};

// Each case gets a newly built dataset, so cases cannot influence one another. An expected text is
// the result's type, a space and its value, or `error: ` and the message, so a result of the right
// value but the wrong type still fails.
TEST_P(FloatPipe, Evaluates) {
  EXPECT_EQ(run(GetParam().pipe, floats()), GetParam().expected) << GetParam().pipe;
}

// Ties go away from zero: 2.5 gives 3 and -2.5 gives -3. Adding 0.5 and taking the floor would
// fail twice here: 0.49999999999999994 + 0.5 rounds up to 1.0 as a double, and 4503599627370497 is
// 2^52 + 1, where doubles are 1 apart, so the sum would round to 4503599627370498. NaN and the
// infinities pass through, with a precision or without.
INSTANTIATE_TEST_SUITE_P(
    RoundHalfAwayFromZero, FloatPipe,
    ::testing::Values(
        PipeCase{"static:2.5 | round", "float64 3"}, PipeCase{"index:m25 | round", "float64 -3"},
        PipeCase{"static:0.5 | round", "float64 1"}, PipeCase{"static:1.5 | round", "float64 2"},
        PipeCase{"static:2.4 | round", "float64 2"},
        PipeCase{"static:0.49999999999999994 | round", "float64 0"},  // not floor(x + 0.5)
        PipeCase{"static:4503599627370497.0 | round", "float64 4503599627370497"},
        PipeCase{"index:m04 | round", "float64 -0"},  // a zero result keeps the sign
        PipeCase{"index:m04 | round | tostring", "string -0"},
        PipeCase{"index:negz | round", "float64 -0"}, PipeCase{"index:nan | round", "float64 NaN"},
        PipeCase{"index:inf | round", "float64 +Inf"},
        PipeCase{"index:ninf | round:2", "float64 -Inf"}));

// The value is multiplied by 10^precision, rounded, then divided by the same factor. So 2.675 *
// 100 is 267.5 as a double, which rounds to 268 and gives 2.68, while precision -2 takes 1234.5 to
// 12.345, 12 and 1200. Past the limits the division decides: 2.5 * Inf / Inf and 0 / 0 are both
// NaN. The text `1_0` reads as 10, which keeps all five decimals. The largest int64,
// 9223372036854775807, becomes 2^63 once parsed as a double, so it falls outside the int64 range
// too.
INSTANTIATE_TEST_SUITE_P(
    RoundPrecision, FloatPipe,
    ::testing::Values(
        PipeCase{"static:3.14159 | round:2", "float64 3.14"},
        PipeCase{"static:1.005 | round:2", "float64 1"},  // 1.005 * 100 is 100.49999999999999
        PipeCase{"static:2.675 | round:2", "float64 2.68"},
        PipeCase{"static:3.14159 | round:2.9", "float64 3.14"},  // truncated to 2
        PipeCase{"static:3.14159 | round:2:5", "float64 3"},     // two arguments: no precision
        PipeCase{"static:1234.5 | round:-2", "float64 1235"},    // `-` and 2 are two arguments
        PipeCase{R"(static:1234.5 | round:"-2")", "float64 1200"},
        PipeCase{R"(index:m12345 | round:"-2")", "float64 -1200"},
        PipeCase{R"(static:1234.5 | round:"-0.9")", "float64 1235"},    // truncated to 0
        PipeCase{R"(static:3.14159 | round:"0x1p1")", "float64 3.14"},  // the parser's hex form
        PipeCase{R"(static:3.14159 | round:"1_0")", "float64 3.14159"},
        PipeCase{R"(static:3.14159 | round:"  2")",
                 R"(error: parsing float "  2": invalid syntax)"},
        // The power of ten is the correctly rounded double, not a product of tens.
        PipeCase{"static:0.123456789 | round:39", "float64 0.123456789"},
        PipeCase{"static:1e-300 | round:300", "float64 1e-300"},
        PipeCase{R"(static:1e23 | round:"-8")", "float64 1e+23"},
        // Limits: 10^308 and 10^-323 are finite and non-zero, beyond them the factor is +Inf or 0
        // and every value rounds to NaN.
        PipeCase{"static:0.0 | round:308", "float64 0"},
        PipeCase{"static:1e-300 | round:308", "float64 1e-300"},
        PipeCase{"static:0.0 | round:309", "float64 NaN"},
        PipeCase{"static:2.5 | round:400", "float64 NaN"},
        PipeCase{R"(static:0.0 | round:"-323")", "float64 0"},
        PipeCase{R"(static:1e300 | round:"-323")", "float64 0"},
        PipeCase{R"(static:0.0 | round:"-324")", "float64 NaN"},
        PipeCase{R"(static:2.5 | round:"-400")", "float64 NaN"},
        // A precision that is no integer of the int64 range counts as below -323.
        PipeCase{"static:2.5 | round:inf", "float64 NaN"},
        PipeCase{R"(static:2.5 | round:"-inf")", "float64 NaN"},
        PipeCase{"static:2.5 | round:nan", "float64 NaN"},
        PipeCase{"static:2.5 | round:1e30", "float64 NaN"},
        PipeCase{"static:2.5 | round:9223372036854775807", "float64 NaN"},
        PipeCase{R"(static:2.5 | round:"-1e30")", "float64 NaN"},
        // A precision that does not parse is the parser's error.
        PipeCase{"static:2.5 | round:abc", R"(error: parsing float "abc": invalid syntax)"},
        PipeCase{"static:2.5 | round:add", R"(error: parsing float "add": invalid syntax)"},
        PipeCase{R"(static:2.5 | round:"")", R"(error: parsing float "": invalid syntax)"},
        PipeCase{"static:2.5 | round:1e400", R"(error: parsing float "1e400": value out of range)"},
        PipeCase{R"(static:2.5 | round:"-1e400")",
                 R"(error: parsing float "-1e400": value out of range)"}));

// With one argument the answer is a bool. A second argument replaces true and a third replaces
// false, both as strings, so `equals:3:yes` on 2.5 still gives `bool false` for want of a third.
// Operands are read leniently, unlike round's precision: `abc` and a quoted number count as 0, and
// 1e400 counts as +Inf where round reports an error. Changing how operands are read also affects
// the arithmetic cases below, which expect the same reading.
INSTANTIATE_TEST_SUITE_P(
    Equals, FloatPipe,
    ::testing::Values(
        PipeCase{"static:2.0 | equals:2", "bool true"}, PipeCase{"static:2.5 | eq:2", "bool false"},
        PipeCase{"static:2.5 | equal:2.5", "bool true"},
        PipeCase{"static:0.0 | ?:abc", "bool true"},            // a keyword reads as 0
        PipeCase{R"(static:0.0 | equals:"2.5")", "bool true"},  // so does a quoted string
        PipeCase{"index:negz | equals:0", "bool true"},         // -0 equals 0
        PipeCase{"index:nan | equals:0:a:b", "string b"},       // NaN equals nothing
        PipeCase{"index:nan | equals:nan", "bool false"},
        PipeCase{"index:inf | equals:1e400", "bool true"},  // beyond the range reads as +Inf
        PipeCase{"static:2.5 | equals:2.5:1:0", "string 1"},
        PipeCase{"static:2.5 | equals:2.5:yes", "string yes"},
        PipeCase{"static:2.5 | equals:3:yes", "bool false"},
        PipeCase{"static:2.5 | equals", "error: missing value for equals command"}));

// Conversion drops the fraction towards zero, so -2.7 gives -2. The range must be tested before
// the cast, since C++ leaves casting an out-of-range double or NaN to an integer undefined. The
// upper test has to exclude 2^63 itself: the int64 maximum turned into a double rounds up to 2^63,
// so comparing with `<=` against it would let `two63` through.
INSTANTIATE_TEST_SUITE_P(
    ToInteger, FloatPipe,
    ::testing::Values(
        PipeCase{"static:2.7 | tointeger", "int 2"}, PipeCase{"index:m27 | int", "int -2"},
        PipeCase{"index:negz | toint", "int 0"},
        PipeCase{"index:m2e63 | tointeger", "int -9223372036854775808"},
        PipeCase{"index:below63 | tointeger", "int 9223372036854774784"},
        PipeCase{"index:two63 | tointeger", "error: value out of range for integer conversion"},
        PipeCase{"static:1e300 | tointeger", "error: value out of range for integer conversion"},
        PipeCase{"index:nan | tointeger", "error: value out of range for integer conversion"},
        PipeCase{"index:inf | tointeger", "error: value out of range for integer conversion"},
        PipeCase{"index:ninf | tointeger", "error: value out of range for integer conversion"}));

// Only a zero of either sign is false; NaN compares unequal to zero and is therefore true. The
// conversions to float and number return the value unchanged, including NaN and the sign of -0.
INSTANTIATE_TEST_SUITE_P(Conversions, FloatPipe,
                         ::testing::Values(PipeCase{"static:2.5 | tofloat", "float64 2.5"},
                                           PipeCase{"index:nan | float", "float64 NaN"},
                                           PipeCase{"static:2.5 | tonumber", "float64 2.5"},
                                           PipeCase{"index:negz | number", "float64 -0"},
                                           PipeCase{"static:0.1 | toboolean", "bool true"},
                                           PipeCase{"static:0.0 | tobool", "bool false"},
                                           PipeCase{"index:negz | bool", "bool false"},
                                           PipeCase{"index:nan | toboolean", "bool true"},
                                           PipeCase{"index:ninf | toboolean", "bool true"}));

// tostring writes plain digits at any size shown here, while JSON switches to an exponent from
// 1e21 upwards and below 1e-6. Hence 1e20 and 0.000001 stay plain in JSON, but 1e21 becomes
// `1e+21` and 0.00000099 becomes `9.9e-7`, with no zero padding in the exponent. JSON has no
// number for NaN or the infinities, so tojson fails on them where tostring gives their names.
INSTANTIATE_TEST_SUITE_P(
    TextAndJSON, FloatPipe,
    ::testing::Values(
        PipeCase{"static:3.0 | tostring", "string 3"}, PipeCase{"static:0.1 | str", "string 0.1"},
        PipeCase{"static:1e21 | tostring", "string 1000000000000000000000"},
        PipeCase{"static:1e21 | tojson", "string 1e+21"},
        PipeCase{"static:1e20 | json", "string 100000000000000000000"},
        PipeCase{"static:123456789012345680000.0 | tojson", "string 123456789012345680000"},
        PipeCase{"static:1.5e-7 | tostring", "string 0.00000015"},
        PipeCase{"static:1.5e-7 | tojson", "string 1.5e-7"},
        PipeCase{"static:0.000001 | tostring", "string 0.000001"},
        PipeCase{"static:0.000001 | tojson", "string 0.000001"},
        PipeCase{"static:0.0000001 | tojson", "string 1e-7"},
        PipeCase{"static:0.00000099 | encodejson", "string 9.9e-7"},
        PipeCase{"static:1.2345e-10 | jsonencode", "string 1.2345e-10"},
        PipeCase{"static:1e308 | tojson", "string 1e+308"},
        PipeCase{"static:0.0 | tojson", "string 0"}, PipeCase{"index:negz | tostring", "string -0"},
        PipeCase{"index:negz | tojson", "string -0"}, PipeCase{"index:m25 | tojson", "string -2.5"},
        PipeCase{"index:nan | tostring", "string NaN"},
        PipeCase{"index:inf | tostring", "string +Inf"},
        PipeCase{"index:ninf | tostring", "string -Inf"},
        PipeCase{"index:nan | tojson", "error: json: unsupported value: NaN"},
        PipeCase{"index:inf | tojson", "error: json: unsupported value: +Inf"},
        PipeCase{"index:ninf | tojson", "error: json: unsupported value: -Inf"}));

// floor goes down and ceil goes up whatever the sign, so -2.7 floors to -3 although tointeger
// gives -2. Taking ceil of -0.5 must give -0, not 0, and the sign must survive tostring. A surplus
// argument, as in `ceil:9`, is ignored.
INSTANTIATE_TEST_SUITE_P(FloorAndCeil, FloatPipe,
                         ::testing::Values(PipeCase{"static:2.5 | floor", "float64 2"},
                                           PipeCase{"index:m05 | floor", "float64 -1"},
                                           PipeCase{"static:2.1 | ceil", "float64 3"},
                                           PipeCase{"index:m05 | ceil", "float64 -0"},
                                           PipeCase{"index:m05 | roundup | tostring", "string -0"},
                                           PipeCase{"index:m27 | rounddown", "float64 -3"},
                                           PipeCase{"index:negz | floor", "float64 -0"},
                                           PipeCase{"static:3.0 | ceil:9", "float64 3"},
                                           PipeCase{"static:1e300 | floor", "float64 1e+300"},
                                           PipeCase{"index:nan | floor", "float64 NaN"},
                                           PipeCase{"index:inf | ceil", "float64 +Inf"},
                                           PipeCase{"index:ninf | floor", "float64 -Inf"}));

// An operand that is a word or a quoted string counts as 0: `sub:abc` changes nothing, `mul:"2"`
// gives 0 and `divide:"2"` is a division by zero. The zero divisor is an error even when the value
// is NaN, so it must be checked before dividing. Overflow is no error: 1e308 * 10 gives +Inf, 1 /
// 1e400 gives 0, and +Inf minus 1e400 is Inf - Inf, hence NaN. A missing argument is reported
// under the full command name, so `+` is reported as `add`.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, FloatPipe,
    ::testing::Values(
        PipeCase{"static:0.5 | add:1", "float64 1.5"},
        PipeCase{"static:0.5 | +:0.25", "float64 0.75"},
        PipeCase{"static:0.1 | add:0.2", "float64 0.30000000000000004"},
        PipeCase{"static:0.5 | subtract:2", "float64 -1.5"},
        PipeCase{"static:0.5 | sub:abc", "float64 0.5"},
        PipeCase{"static:0.5 | -:-", "float64 0.5"},  // a command word reads as 0
        PipeCase{"static:0.5 | multiply:3", "float64 1.5"},
        PipeCase{"static:0.5 | *:0.5", "float64 0.25"},
        PipeCase{R"(static:0.5 | mul:"2")", "float64 0"},
        PipeCase{"static:3.0 | divide:0.5", "float64 6"},
        PipeCase{"static:1.0 | div:3", "float64 0.3333333333333333"},
        PipeCase{"static:1.0 | /:1e400", "float64 0"},
        PipeCase{"static:1e308 | multiply:10", "float64 +Inf"},
        PipeCase{"static:1.0 | add:1e400", "float64 +Inf"},
        PipeCase{"index:inf | subtract:1e400", "float64 NaN"},
        PipeCase{"index:nan | add:1", "float64 NaN"},
        PipeCase{"index:inf | divide:2", "float64 +Inf"},
        PipeCase{"static:3.0 | divide:0", "error: divide by zero"},
        PipeCase{"static:3.0 | divide:0.0", "error: divide by zero"},
        PipeCase{"static:3.0 | divide:abc", "error: divide by zero"},
        PipeCase{R"(static:3.0 | divide:"2")", "error: divide by zero"},
        PipeCase{"index:nan | divide:0", "error: divide by zero"},
        PipeCase{"static:3.0 | add", "error: missing argument for add command"},
        PipeCase{"static:3.0 | +", "error: missing argument for add command"},
        PipeCase{"static:3.0 | subtract", "error: missing argument for subtract command"},
        PipeCase{"static:3.0 | -", "error: missing argument for subtract command"},
        PipeCase{"static:3.0 | multiply", "error: missing argument for multiply command"},
        PipeCase{"static:3.0 | *", "error: missing argument for multiply command"},
        PipeCase{"static:3.0 | divide", "error: missing argument for divide command"},
        PipeCase{"static:3.0 | /", "error: missing argument for divide command"}));

// Here the message repeats the word as typed, so `%` stays `%` and is not turned into `modulo`.
// The type reads `float`, not the `float64` of results, and the value is written as tostring
// writes it: 65.0 as 65, 1e21 in full digits, and -0 with its sign.
INSTANTIATE_TEST_SUITE_P(
    Rejected, FloatPipe,
    ::testing::Values(
        PipeCase{"static:2.5 | modulo:2",
                 "error: modulo is not a valid command for value of type float (2.5)"},
        PipeCase{"static:2.5 | %:2",
                 "error: % is not a valid command for value of type float (2.5)"},
        PipeCase{"static:65.0 | char",
                 "error: char is not a valid command for value of type float (65)"},
        PipeCase{"static:2.5 | not",
                 "error: not is not a valid command for value of type float (2.5)"},
        PipeCase{"static:2.5 | nop",
                 "error: nop is not a valid command for value of type float (2.5)"},
        PipeCase{"static:2.5 | empty",
                 "error: empty is not a valid command for value of type float (2.5)"},
        PipeCase{"static:2.5 | toupper",
                 "error: toupper is not a valid command for value of type float (2.5)"},
        PipeCase{
            "static:1e21 | foo",
            "error: foo is not a valid command for value of type float (1000000000000000000000)"},
        PipeCase{"static:1.5e-7 | foo",
                 "error: foo is not a valid command for value of type float (0.00000015)"},
        PipeCase{"index:negz | foo",
                 "error: foo is not a valid command for value of type float (-0)"},
        PipeCase{"index:nan | foo",
                 "error: foo is not a valid command for value of type float (NaN)"},
        PipeCase{"index:ninf | foo",
                 "error: foo is not a valid command for value of type float (-Inf)"}));

// A float32 is widened exactly: its double keeps every bit, so its shortest double digits are
// not those of the float32.
INSTANTIATE_TEST_SUITE_P(
    Float32, FloatPipe,
    ::testing::Values(PipeCase{"index:f32 | tofloat", "float64 0.10000000149011612"},
                      PipeCase{"index:f32 | tostring", "string 0.10000000149011612"},
                      PipeCase{"index:f32 | equals:0.1", "bool false"},
                      PipeCase{"index:f32 | round:8", "float64 0.1"},
                      PipeCase{"index:f32max | tostring",
                               "string 340282346638528860000000000000000000000"},
                      PipeCase{"index:f32max | tojson", "string 3.4028234663852886e+38"}));

// Every command word with arguments of every token kind, on the values at the edges: each
// gives a value or an error with a message, and nothing reaches undefined behaviour (the
// sanitizer build runs this).
TEST(FloatRobustness, EveryCommandWithEveryArgumentKindGivesAResultOrAnError) {
  // The starting values sit where arithmetic and conversion go wrong most easily: 1e308 overflows
  // when multiplied by 10, 5e-324 is the smallest positive double, and `two63` and `m2e63` lie on
  // either side of what an int64 conversion accepts. A new command that casts a float to an
  // integer needs its own range check to pass here under the sanitizers.
  testing::expectEveryCommandAnswers(
      {"index:nan", "index:inf", "index:ninf", "index:negz", "index:two63", "index:m2e63",
       "static:1e308", "static:5e-324", "index:f32max"},
      floats());
}

}  // namespace
}  // namespace pipette::data
