// number_format.hpp: integers and floats written as decimal text.
//
// Internal to pipette, not part of the public interface. One place for the number forms that
// tostring, tojson, error messages and the default text form share. Every form is locale-free.
// Floats use the shortest digits that read back as the same value (std::to_chars), laid out here:
// std::to_chars in fixed form would print large integral values exactly (2^63 as
// 9223372036854775808), which is not the shortest form (9223372036854776000).
#pragma once

#include <cstdint>
#include <string>

namespace pipette::data {

// Decimal, a leading '-' for negative values, no leading zeros, no grouping.
void appendInteger(std::string& out, std::int64_t value);
void appendUnsigned(std::string& out, std::uint64_t value);

// How a float is laid out.
enum class FloatLayout {
  // Never an exponent: 1e21 is 1 and 21 zeros, 1.5e-7 is 0.00000015, -0 is -0.
  kPlain,
  // Plain when the magnitude is at least 1e-6 and below 1e21, or zero; otherwise exponent form
  // with the shortest digits: 1e+21, 1.5e-7, -1.2345e-10.
  kShortest,
};

// The shortest digits of the double (or of the float32, for its own width), in `layout`.
// NaN is written NaN, +infinity +Inf and -infinity -Inf.
void appendFloat(std::string& out, double value, FloatLayout layout);
void appendFloat32(std::string& out, float value, FloatLayout layout);

[[nodiscard]] std::string formatInteger(std::int64_t value);
[[nodiscard]] std::string formatFloat(double value, FloatLayout layout);

}  // namespace pipette::data
