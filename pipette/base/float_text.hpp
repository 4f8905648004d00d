// float_text.hpp: reading a floating-point literal as the nearest double, with overflow and
// underflow told apart.
//
// Internal to pipette (shared by the lexer's token readings and the pipe transformer's number
// parser), not part of the public interface. std::from_chars rounds correctly (ties to even) but
// reports both a too-large and a too-small magnitude as the same error and leaves its output
// unset; this wrapper gives each case its value.
#pragma once

#include <charconv>
#include <cstddef>
#include <string_view>

namespace pipette::base {

enum class FloatStatus {
  kOk,         // `value` is the nearest double
  kOverflow,   // the magnitude is beyond the largest finite double; `value` is +-infinity
  kUnderflow,  // the magnitude is below the smallest denormal; `value` is +-0
  kInvalid,    // no literal at the start of the text; `value` is 0 and `consumed` is 0
};

struct FloatText {
  double value;
  FloatStatus status;
  std::size_t consumed;  // bytes of `text` that belong to the literal
};

// Reads the longest literal at the start of `text` that std::from_chars accepts with `format`
// (general: an optional '-', decimal digits with an optional point and exponent, or inf,
// infinity, nan; hex: the same with hexadecimal digits and a 'p' exponent, without "0x").
[[nodiscard]] FloatText readFloatText(
    std::string_view text, std::chars_format format = std::chars_format::general) noexcept;

}  // namespace pipette::base
