// number_parse.hpp: the number and boolean parser of the string conversions.
//
// Internal to pipette, not part of the public interface. One parser serves tointeger, tofloat,
// tonumber and tobool on strings, the precision of round, and the position of a list index, so
// that they accept the same texts and fail with the same messages. A failure quotes the text
// (quote.hpp: its start and length when it is longer than a message shows) and gives the reason:
//   parsing integer "TEXT": invalid syntax
//   parsing integer "TEXT": value out of range
//   parsing float "TEXT": invalid syntax
//   parsing float "TEXT": value out of range
//   parsing boolean "TEXT": invalid syntax
#pragma once

#include <string_view>

#include "pipette/data/result.hpp"

namespace pipette::data {

// A whole text that is a decimal integer: an optional + or -, then one or more digits 0-9, and
// nothing else, within the 64-bit signed range. Gives a Kind::Int64 value.
[[nodiscard]] Result parseInteger(std::string_view text);

// A whole text that is one floating-point literal, with no white space around it:
//   - an optional sign, a decimal mantissa (digits with an optional point and further digits; at
//     least one digit in all) and an optional exponent (e or E, an optional sign, digits);
//   - an optional sign, 0x or 0X, a hexadecimal mantissa (with an optional point) and a binary
//     exponent (p or P, an optional sign, decimal digits), which this form requires;
//   - inf, infinity or nan in any mix of letter case, the first two with an optional sign.
// A single underscore may stand between two digits (of the mantissa or of the exponent), and
// directly after the 0x prefix when a hex digit follows it: 1_000.5, 1e1_0 and 0x_1p0 are
// accepted, 1__0, 1_, _1, 1_.5 and 0x_.8p0 are not. Either side of the point may be empty, not
// both: 1., .5 and 0x.8p1 are accepted, . is not. A signed nan (+nan, -NaN) is invalid syntax.
// Gives the nearest Kind::Float64 (ties to even); a magnitude beyond the largest double fails
// with value out of range, one too small becomes zero with the literal's sign (-1e-400 is -0).
// Runs in time linear in the length of `text`, whatever its digits and exponent.
// Example: EXPECT_EQ(parseFloat("0x1p-2").value().asDouble(), 0.25);
[[nodiscard]] Result parseFloat(std::string_view text);

// Exactly "1", "t", "T", "true", "True", "TRUE" (true) and "0", "f", "F", "false", "False",
// "FALSE" (false). Gives a Kind::Bool.
[[nodiscard]] Result parseBool(std::string_view text);

}  // namespace pipette::data
