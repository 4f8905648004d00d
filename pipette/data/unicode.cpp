#include "pipette/data/unicode.hpp"

#include <utf8proc.h>

#include <cstddef>
#include <cstdint>

#include "pipette/tokenizer/utf8.hpp"

namespace pipette::data {
namespace {

using tokenizer::appendUtf8;
using tokenizer::decodeUtf8;
using tokenizer::kMaxCodePoint;

enum class Case : std::uint8_t { Upper, Lower };

// U+00DF has no simple upper-case form; utf8proc gives it U+1E9E.
constexpr char32_t kSharpS = 0xDF;

template <Case kCase>
char32_t mapChar(char32_t c) noexcept {
  if (c > kMaxCodePoint) return c;
  const auto code = static_cast<utf8proc_int32_t>(c);
  if constexpr (kCase == Case::Upper) {
    if (c == kSharpS) return c;
    return static_cast<char32_t>(utf8proc_toupper(code));
  } else {
    return static_cast<char32_t>(utf8proc_tolower(code));
  }
}

// Maps the ASCII letters of `n` bytes in place. Without branches, so that the compiler turns the
// loop into vector code: a byte in the range of the letters to change has its 0x20 bit flipped.
template <Case kCase>
void mapAsciiInPlace(char* bytes, std::size_t n) noexcept {
  constexpr unsigned char kFirst = kCase == Case::Upper ? 'a' : 'A';
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const unsigned char inRange = static_cast<unsigned char>(b - kFirst) < 26 ? 0x20 : 0x00;
    bytes[i] = static_cast<char>(b ^ inRange);
  }
}

// The length of the run of ASCII bytes that starts at `pos`.
std::size_t asciiRunLength(std::string_view text, std::size_t pos) noexcept {
  std::size_t end = pos;
  while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) ++end;
  return end - pos;
}

template <Case kCase>
std::string mapCase(std::string_view text) {
  if (tokenizer::isAscii(text)) {
    std::string out(text);
    mapAsciiInPlace<kCase>(out.data(), out.size());
    return out;
  }
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Runs of ASCII bytes are copied whole and mapped in place; only the other characters take
    // a call into the case tables.
    if (const std::size_t run = asciiRunLength(text, pos); run > 0) {
      const std::size_t start = out.size();
      out.append(text.substr(pos, run));
      mapAsciiInPlace<kCase>(out.data() + start, run);
      pos += run;
      continue;
    }
    const tokenizer::Utf8Char ch = decodeUtf8(text, pos);
    appendUtf8(out, mapChar<kCase>(ch.code));
    pos += ch.size;
  }
  return out;
}

}  // namespace

std::string_view unicodeVersion() noexcept {
  return utf8proc_unicode_version();
}

char32_t simpleUpper(char32_t c) noexcept {
  return mapChar<Case::Upper>(c);
}

char32_t simpleLower(char32_t c) noexcept {
  return mapChar<Case::Lower>(c);
}

std::string toUpper(std::string_view text) {
  return mapCase<Case::Upper>(text);
}

std::string toLower(std::string_view text) {
  return mapCase<Case::Lower>(text);
}

}  // namespace pipette::data
