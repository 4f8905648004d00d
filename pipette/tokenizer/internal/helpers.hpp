// helpers.hpp: byte and character tests of the scanner.
//
// Internal to the lexer, not part of the public interface. The tests take unsigned char and
// never consult the C locale: <cctype> is locale-dependent and undefined for negative char.
#pragma once

#include <cstdint>

namespace pipette::tokenizer::internal {

[[nodiscard]] constexpr bool isNumberByte(unsigned char b) noexcept {
  return b >= '0' && b <= '9';
}

[[nodiscard]] constexpr bool isAsciiLetter(unsigned char b) noexcept {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

// True for a code point of the Unicode general category L (Lu, Ll, Lt, Lm, Lo).
[[nodiscard]] bool isLetter(char32_t code) noexcept;

}  // namespace pipette::tokenizer::internal
