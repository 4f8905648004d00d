#include "pipette/data/text/unicode.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pipette/base/utf8.hpp"

namespace pipette::data {
namespace {

using base::decodeUtf8;
using base::kMaxCodePoint;
using base::kReplacementChar;
using base::Utf8Char;

enum class Case : std::uint8_t { Upper, Lower };

// U+00DF has no simple upper-case form; utf8proc gives it U+1E9E.
constexpr char32_t kSharpS = 0xDF;

template <Case kCase>
char32_t libraryMapping(char32_t c) noexcept {
  if (c > kMaxCodePoint) return c;
  const auto code = static_cast<utf8proc_int32_t>(c);
  if constexpr (kCase == Case::Upper) {
    if (c == kSharpS) return c;
    return static_cast<char32_t>(utf8proc_toupper(code));
  } else {
    return static_cast<char32_t>(utf8proc_tolower(code));
  }
}

// Lookups that spare most characters a call into the library's tables, which costs several
// times as much: the mappings of U+0000..U+07FF (the characters of one and two UTF-8 bytes:
// Latin, Greek, Cyrillic, Armenian, Hebrew, Arabic and more), and one bit for each character of
// the Basic Multilingual Plane that has an upper- or lower-case form at all (about 2,400 of
// 65,536; CJK, kana and Hangul have none). Built once, on first use, from the library itself
// (about a millisecond), and never changed after. Every mapping of U+0000..U+07FF lies in the
// Basic Multilingual Plane, so 16 bits hold it.
constexpr char32_t kDirectEnd = 0x800;
constexpr char32_t kPlaneEnd = 0x10000;

struct CaseTables {
  char16_t upper[kDirectEnd];
  char16_t lower[kDirectEnd];
  std::uint64_t cased[kPlaneEnd / 64];

  [[nodiscard]] bool isCased(char32_t c) const noexcept { return (cased[c / 64] >> (c % 64)) & 1; }
};

const CaseTables& caseTables() {
  static const CaseTables tables = [] {
    CaseTables t{};
    for (char32_t c = 0; c < kPlaneEnd; ++c) {
      const char32_t upper = libraryMapping<Case::Upper>(c);
      const char32_t lower = libraryMapping<Case::Lower>(c);
      if (c < kDirectEnd) {
        t.upper[c] = static_cast<char16_t>(upper);
        t.lower[c] = static_cast<char16_t>(lower);
      }
      if (upper != c || lower != c) t.cased[c / 64] |= std::uint64_t{1} << (c % 64);
    }
    return t;
  }();
  return tables;
}

template <Case kCase>
char32_t mapCharacter(const CaseTables& tables, char32_t c) noexcept {
  if (c < kDirectEnd) return kCase == Case::Upper ? tables.upper[c] : tables.lower[c];
  if (c < kPlaneEnd && !tables.isCased(c)) return c;
  return libraryMapping<kCase>(c);
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kTops = 0x8080808080808080ULL;

template <Case kCase>
char mapAsciiByte(unsigned char b) noexcept {
  constexpr unsigned char kFirst = kCase == Case::Upper ? 'a' : 'A';
  constexpr unsigned char kLast = kCase == Case::Upper ? 'z' : 'Z';
  return static_cast<char>(b >= kFirst && b <= kLast ? b ^ 0x20 : b);
}

// Maps the ASCII letters among eight bytes, all below 0x80. Adding 0x80 - first to such a byte
// sets its top bit iff the byte is at least `first`, and adding 0x80 - last - 1 iff it is above
// `last`; no sum carries into the next byte. A byte in the range has its 0x20 bit flipped.
template <Case kCase>
std::uint64_t mapAsciiWord(std::uint64_t word) noexcept {
  constexpr std::uint64_t kFirst = kCase == Case::Upper ? 'a' : 'A';
  constexpr std::uint64_t kLast = kCase == Case::Upper ? 'z' : 'Z';
  const std::uint64_t atLeastFirst = word + kOnes * (0x80 - kFirst);
  const std::uint64_t aboveLast = word + kOnes * (0x80 - kLast - 1);
  return word ^ (((atLeastFirst & ~aboveLast) & kTops) >> 2);
}

// Maps `n` bytes, all below 0x80, in place.
template <Case kCase>
void mapAsciiInPlace(char* bytes, std::size_t n) noexcept {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    word = mapAsciiWord<kCase>(word);
    std::memcpy(bytes + i, &word, 8);
  }
  for (; i < n; ++i) bytes[i] = mapAsciiByte<kCase>(static_cast<unsigned char>(bytes[i]));
}

// Writes the UTF-8 encoding of a Unicode scalar value and returns its length.
std::size_t encodeUtf8(char32_t c, char* dst) noexcept {
  if (c < 0x80) {
    dst[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    dst[0] = static_cast<char>(0xC0 | (c >> 6));
    dst[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    dst[0] = static_cast<char>(0xE0 | (c >> 12));
    dst[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    dst[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  dst[0] = static_cast<char>(0xF0 | (c >> 18));
  dst[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  dst[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  dst[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// The result of a case mapping, written through a pointer into the caller's string: room(n)
// makes space for n more bytes and returns where they go; advance(n) keeps the n bytes written
// there; finish() cuts the string to what was kept.
class ResultBuffer {
 public:
  ResultBuffer(std::string& bytes, std::size_t expected) : bytes_(bytes) {
    bytes_.resize(expected);
  }

  char* room(std::size_t n) {
    if (bytes_.size() - used_ < n) bytes_.resize(std::max(bytes_.size() * 2, used_ + n));
    return bytes_.data() + used_;
  }
  void advance(std::size_t n) noexcept { used_ += n; }
  void finish() { bytes_.resize(used_); }

 private:
  std::string& bytes_;
  std::size_t used_ = 0;
};

// Text with bytes of 0x80 and above is mapped in chunks of at most this many input bytes. A
// character is written in at most three bytes per byte it takes in the input (an invalid byte
// becomes the three bytes of U+FFFD; no mapping makes more of a character of two bytes or more),
// so room for three times a chunk, and the last character or word that reaches past it, is made
// once per chunk, and the steps inside write without checks.
constexpr std::size_t kChunk = 4096;
constexpr std::size_t kReach = 8;

[[nodiscard]] constexpr std::size_t chunkRoom(std::size_t chunk) noexcept {
  return 3 * (chunk + kReach);
}

// Maps the characters that start in [pos, end) to `dst`, and returns the position after the
// last one; `dst` is moved past what was written.
template <Case kCase>
std::size_t mapChunk(const CaseTables& tables, std::string_view text, std::size_t pos,
                     std::size_t end, char*& dst) noexcept {
  while (pos < end) {
    // Eight ASCII bytes at once where they come in a row, then one byte or character at a time.
    if (text.size() - pos >= 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + pos, 8);
      if ((word & kTops) == 0) {
        word = mapAsciiWord<kCase>(word);
        std::memcpy(dst, &word, 8);
        dst += 8;
        pos += 8;
        continue;
      }
    }
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
      *dst++ = mapAsciiByte<kCase>(b);
      ++pos;
      continue;
    }
    const Utf8Char ch = decodeUtf8(text, pos);
    const char32_t mapped = ch.valid ? mapCharacter<kCase>(tables, ch.code) : kReplacementChar;
    if (ch.valid && mapped == ch.code) {
      std::memcpy(dst, text.data() + pos, ch.size);
      dst += ch.size;
    } else {
      dst += encodeUtf8(mapped, dst);
    }
    pos += ch.size;
  }
  return pos;
}

// Maps a text with bytes of 0x80 and above into `out`, in place of what it held.
template <Case kCase>
void mapCharacters(std::string_view text, std::string& out) {
  const CaseTables& tables = caseTables();
  // Most characters keep the length of their encoding. With this much to start with, the room
  // for each chunk fits without growing the buffer while they do.
  const std::size_t firstChunk = std::min(text.size(), kChunk);
  ResultBuffer buffer(out, text.size() + chunkRoom(firstChunk) - firstChunk);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t chunk = std::min(text.size() - pos, kChunk);
    char* const begin = buffer.room(chunkRoom(chunk));
    char* dst = begin;
    pos = mapChunk<kCase>(tables, text, pos, pos + chunk, dst);
    buffer.advance(static_cast<std::size_t>(dst - begin));
  }
  buffer.finish();
}

template <Case kCase>
std::string mapCase(std::string_view text) {
  if (base::isAscii(text)) {
    std::string out(text);
    mapAsciiInPlace<kCase>(out.data(), out.size());
    return out;
  }
  std::string out;
  mapCharacters<kCase>(text, out);
  return out;
}

template <Case kCase>
void mapCase(std::string_view text, std::string& out) {
  if (base::isAscii(text)) {
    out.assign(text);
    mapAsciiInPlace<kCase>(out.data(), out.size());
  } else {
    mapCharacters<kCase>(text, out);
  }
}

}  // namespace

std::string_view unicodeVersion() noexcept {
  return utf8proc_unicode_version();
}

bool isFormatCharacter(char32_t c) noexcept {
  return c <= kMaxCodePoint &&
         utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_CF;
}

char32_t simpleUpper(char32_t c) noexcept {
  return libraryMapping<Case::Upper>(c);
}

char32_t simpleLower(char32_t c) noexcept {
  return libraryMapping<Case::Lower>(c);
}

std::string toUpper(std::string_view text) {
  return mapCase<Case::Upper>(text);
}

std::string toLower(std::string_view text) {
  return mapCase<Case::Lower>(text);
}

void toUpper(std::string_view text, std::string& out) {
  mapCase<Case::Upper>(text, out);
}

void toLower(std::string_view text, std::string& out) {
  mapCase<Case::Lower>(text, out);
}

}  // namespace pipette::data
