// tointeger, tofloat, tonumber and tobool on strings, through the pipe: the kinds they give, the
// parser's errors that end the pipe, and the arguments they ignore.
#include <gtest/gtest.h>

#include "tests/data/pipe_helpers.hpp"

namespace pipette::data {
namespace {

using testing::PipeCase;
using testing::run;

// Rows share no state; each one evaluates its pipe from the start.
class StringConversion : public ::testing::TestWithParam<PipeCase> {};

TEST_P(StringConversion, GivesItsKindOrTheParserError) {
  // Success and failure go through the same comparison: a row expects either a kind and a value,
  // as in "int64 7", or "error: " and the parser's message.
  EXPECT_EQ(run(GetParam().pipe), GetParam().expected);
}

// Digits are read as decimal, so leading zeros do not mean octal and "007" is 7. A sign is
// allowed, but blanks, underscores, a fraction and a 0x prefix are syntax errors, even in "4.0",
// whose value is whole. The lowest 64-bit integer still fits, while 9223372036854775808 is one
// above the highest and gives the separate range error. The message quotes the input as it was,
// including a leading blank.
INSTANTIATE_TEST_SUITE_P(
    ToInteger, StringConversion,
    ::testing::Values(
        PipeCase{R"(static:"42" | tointeger)", "int64 42"},
        PipeCase{R"(static:"-7" | int)", "int64 -7"}, PipeCase{R"(static:"+7" | toint)", "int64 7"},
        PipeCase{R"(static:"007" | tointeger)", "int64 7"},
        PipeCase{R"(static:"-9223372036854775808" | tointeger)", "int64 -9223372036854775808"},
        PipeCase{R"(static:" 42" | tointeger)", R"(error: parsing integer " 42": invalid syntax)"},
        PipeCase{R"(static:"4_2" | tointeger)", R"(error: parsing integer "4_2": invalid syntax)"},
        PipeCase{R"(static:"4.0" | tointeger)", R"(error: parsing integer "4.0": invalid syntax)"},
        PipeCase{R"(static:"0x10" | tointeger)",
                 R"(error: parsing integer "0x10": invalid syntax)"},
        PipeCase{R"(static:"" | tointeger)", R"(error: parsing integer "": invalid syntax)"},
        PipeCase{R"(static:"9223372036854775808" | tointeger)",
                 R"(error: parsing integer "9223372036854775808": value out of range)"}));

// Floats are read more liberally than integers: a single underscore between digits is allowed, so
// "1_000.5" is 1000.5, but a doubled one is not. A hexadecimal number needs a binary exponent:
// 0x1p-2 is 1 times 2 to the power -2, or 0.25, while "0x1" is a syntax error. The range is
// treated unevenly: 1e-400 is too small and quietly becomes 0, but 1e400 is an error. Infinity
// written out is accepted, and the sign of -0 is kept.
INSTANTIATE_TEST_SUITE_P(
    ToFloat, StringConversion,
    ::testing::Values(
        PipeCase{R"(static:"1.5" | tofloat)", "float64 1.5"},
        PipeCase{R"(static:".5" | float)", "float64 0.5"},
        PipeCase{R"(static:"1e3" | tofloat)", "float64 1000"},
        PipeCase{R"(static:"-0" | tofloat)", "float64 -0"},
        PipeCase{R"(static:"Inf" | tofloat)", "float64 +Inf"},
        PipeCase{R"(static:"-infinity" | tofloat)", "float64 -Inf"},
        PipeCase{R"(static:"NaN" | tofloat)", "float64 NaN"},
        PipeCase{R"(static:"1_000.5" | tofloat)", "float64 1000.5"},
        PipeCase{R"(static:"0x1p-2" | tofloat)", "float64 0.25"},
        PipeCase{R"(static:"1e-400" | tofloat)", "float64 0"},
        PipeCase{R"(static:"1e400" | tofloat)",
                 R"(error: parsing float "1e400": value out of range)"},
        PipeCase{R"(static:"0x1" | tofloat)", R"(error: parsing float "0x1": invalid syntax)"},
        PipeCase{R"(static:"1__0" | tofloat)", R"(error: parsing float "1__0": invalid syntax)"},
        PipeCase{R"(static:" 1" | tofloat)", R"(error: parsing float " 1": invalid syntax)"}));

// tonumber reads exactly as tofloat does: always a float, never an integer.
INSTANTIATE_TEST_SUITE_P(ToNumber, StringConversion,
                         ::testing::Values(PipeCase{R"(static:"12" | tonumber)", "float64 12"},
                                           PipeCase{R"(static:"12" | number)", "float64 12"},
                                           PipeCase{R"(static:"0x1p4" | tonumber)", "float64 16"},
                                           PipeCase{
                                               R"(static:"12x" | tonumber)",
                                               R"(error: parsing float "12x": invalid syntax)"}));

// Whole words are matched, not letters without regard to case: "true" and "FALSE" are accepted,
// but the mixed "tRUE" is not. "yes" is a syntax error, and so is the empty string, which does not
// count as false.
INSTANTIATE_TEST_SUITE_P(
    ToBoolean, StringConversion,
    ::testing::Values(
        PipeCase{R"(static:"T" | tobool)", "bool true"},
        PipeCase{R"(static:"true" | toboolean)", "bool true"},
        PipeCase{R"(static:"0" | bool)", "bool false"},
        PipeCase{R"(static:"FALSE" | tobool)", "bool false"},
        PipeCase{R"(static:"tRUE" | tobool)", R"(error: parsing boolean "tRUE": invalid syntax)"},
        PipeCase{R"(static:"yes" | tobool)", R"(error: parsing boolean "yes": invalid syntax)"},
        PipeCase{R"(static:"" | tobool)", R"(error: parsing boolean "": invalid syntax)"}));

// Surplus arguments are ignored, and a failed conversion ends the pipe: the commands after it,
// even one that would replace the value, never run.
INSTANTIATE_TEST_SUITE_P(
    ArgumentsAndErrors, StringConversion,
    ::testing::Values(PipeCase{R"(static:"42" | tointeger:9:x)", "int64 42"},
                      PipeCase{R"(static:"2.5" | tofloat:"1")", "float64 2.5"},
                      PipeCase{R"(static:"t" | tobool:false)", "bool true"},
                      PipeCase{R"(static:"x" | tointeger | static:"1")",
                               R"(error: parsing integer "x": invalid syntax)"},
                      PipeCase{R"(static:"x" | tofloat | static:"1")",
                               R"(error: parsing float "x": invalid syntax)"},
                      PipeCase{R"(static:"x" | tobool | static:"1")",
                               R"(error: parsing boolean "x": invalid syntax)"}));

}  // namespace
}  // namespace pipette::data
