// utf8.hpp: stepping through UTF-8 text one character at a time.
//
// Internal to pipette (shared by the lexer and the pipe transformer), not part of the public
// interface. Every character-wise operation in pipette decodes with this one decoder, so that they
// all agree on the recovery rule: a byte that does not begin a valid UTF-8 sequence is one
// character of one byte, read as U+FFFD. Valid means the shortest form, no surrogates
// (U+D800..U+DFFF) and nothing above U+10FFFF.
//
// An interface for pipette's own programs as well: the tool steps through UTF-8 as the library
// does. cli/README.md lists what the tool uses of the libraries; a change here is a change to the
// tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace pipette::base {

inline constexpr char32_t kReplacementChar = 0xFFFD;
inline constexpr char32_t kMaxCodePoint = 0x10FFFF;

// One decoded character: its code point and the number of bytes it took (1 to 4). `valid` is
// false for a byte that begins no valid sequence; then `code` is U+FFFD and `size` is 1.
struct Utf8Char {
  char32_t code;
  std::uint32_t size;
  bool valid;
};

// Decodes the character that starts at `pos`. REQUIRES: pos < text.size().
// Reads at most four bytes and never past the end of `text`.
[[nodiscard]] constexpr Utf8Char decodeUtf8(std::string_view text, std::size_t pos) noexcept {
  const auto byteAt = [&](std::size_t i) -> std::uint32_t {
    return static_cast<unsigned char>(text[i]);
  };
  const std::uint32_t b0 = byteAt(pos);
  if (b0 < 0x80) return {b0, 1, true};
  const Utf8Char invalid{kReplacementChar, 1, false};
  const std::size_t left = text.size() - pos;
  // The ranges of the second byte follow the table of well-formed sequences in the Unicode
  // standard: they exclude overlong forms, surrogates and code points above U+10FFFF.
  std::uint32_t need = 0;
  std::uint32_t lo = 0x80;
  std::uint32_t hi = 0xBF;
  std::uint32_t code = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    code = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    code = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    code = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return invalid;
  }
  if (left <= need) return invalid;
  const std::uint32_t b1 = byteAt(pos + 1);
  if (b1 < lo || b1 > hi) return invalid;
  code = (code << 6) | (b1 & 0x3F);
  for (std::uint32_t i = 2; i <= need; ++i) {
    const std::uint32_t b = byteAt(pos + i);
    if (b < 0x80 || b > 0xBF) return invalid;
    code = (code << 6) | (b & 0x3F);
  }
  return {code, need + 1, true};
}

// The number of bytes of the UTF-8 encoding of `c`; a value that is no Unicode scalar value
// (a surrogate or above U+10FFFF) counts as U+FFFD, three bytes.
[[nodiscard]] constexpr std::size_t utf8Size(char32_t c) noexcept {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000) return 3;
  if (c <= kMaxCodePoint) return 4;
  return 3;
}

// Appends the UTF-8 encoding of `c`. A surrogate or a value above U+10FFFF is written as U+FFFD.
inline void appendUtf8(std::string& out, char32_t c) {
  if (c >= 0xD800 && c <= 0xDFFF) c = kReplacementChar;
  if (c > kMaxCodePoint) c = kReplacementChar;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    const char bytes[2] = {static_cast<char>(0xC0 | (c >> 6)),
                           static_cast<char>(0x80 | (c & 0x3F))};
    out.append(bytes, 2);
  } else if (c < 0x10000) {
    const char bytes[3] = {static_cast<char>(0xE0 | (c >> 12)),
                           static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (c & 0x3F))};
    out.append(bytes, 3);
  } else {
    const char bytes[4] = {
        static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
        static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    out.append(bytes, 4);
  }
}

// True when every byte of `text` is below 0x80, so that byte-wise and character-wise walks agree.
[[nodiscard]] inline bool isAscii(std::string_view text) noexcept {
  std::uint64_t acc = 0;
  std::size_t i = 0;
  const std::size_t n = text.size();
  // Eight bytes at a time; the compiler turns the fixed-size copy into one load.
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    acc |= word;
  }
  for (; i < n; ++i) acc |= static_cast<unsigned char>(text[i]);
  return (acc & 0x8080808080808080ULL) == 0;
}

}  // namespace pipette::base
