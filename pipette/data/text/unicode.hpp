// unicode.hpp: simple case mapping and the White_Space set, for the character-wise string commands.
//
// Internal to pipette, not part of the public interface. Case mapping is the Unicode simple
// (one character to one character) mapping without language-specific rules, taken from utf8proc;
// the library linked here is utf8proc 2.8.0, which follows Unicode 15.0.0 (unicodeVersion()).
// utf8proc upper-cases U+00DF (sharp s) to U+1E9E, which the simple mapping of the Unicode
// character database does not do: here U+00DF stays U+00DF, as it does in that database. Every
// other code point maps as utf8proc maps it.
//
// Strings are walked with base::decodeUtf8, so a byte that begins no valid UTF-8 sequence
// is one character, U+FFFD.
//
// Example:
//   EXPECT_EQ(toUpper("straße"), "STRAßE");
//   EXPECT_EQ(toLower("ÀB\xFF"), "àb\xEF\xBF\xBD");
//   EXPECT_TRUE(isWhiteSpace(U'\u00A0'));
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace pipette::data {

// The Unicode version of the case mappings: "15.0.0" with utf8proc 2.8.0.
[[nodiscard]] std::string_view unicodeVersion() noexcept;

// The simple upper-case (lower-case) form of `c`; `c` itself when it has none, and for every
// value that is no Unicode scalar value.
[[nodiscard]] char32_t simpleUpper(char32_t c) noexcept;
[[nodiscard]] char32_t simpleLower(char32_t c) noexcept;

// `text` with every character mapped by simpleUpper (simpleLower). A text of only ASCII bytes
// changes only in the letters a to z (A to Z). Otherwise it is decoded as UTF-8 and each invalid
// byte comes out as U+FFFD (three bytes), so the result may be up to three times as long as
// `text`. The first call on a text with bytes of 0x80 or above builds lookup tables from
// utf8proc, once per process (about a millisecond, safe from any thread); they are never
// changed after.
[[nodiscard]] std::string toUpper(std::string_view text);
[[nodiscard]] std::string toLower(std::string_view text);
// The same, written into `out` in place of what it held, its capacity reused.
// REQUIRES: `text` does not refer into `out`.
void toUpper(std::string_view text, std::string& out);
void toLower(std::string_view text, std::string& out);

// True iff `c` is a format character (general category Cf, from utf8proc): the byte order mark
// U+FEFF, the zero-width and bidirectional controls and the like, which have no visible form.
[[nodiscard]] bool isFormatCharacter(char32_t c) noexcept;

// The code points with Unicode's White_Space property, in ascending order: tab, line feed,
// vertical tab, form feed, carriage return, space, U+0085, U+00A0, U+1680, U+2000 to U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000. The set has been stable since Unicode 4.1.
inline constexpr std::array<char32_t, 25> kWhiteSpace = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
};

// True iff `c` is in kWhiteSpace. U+FFFD, the reading of an invalid byte, is not. Letters of
// the common scripts are told apart without a search.
[[nodiscard]] constexpr bool isWhiteSpace(char32_t c) noexcept {
  if (c < 0x80) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x1680) return c == 0x85 || c == 0xA0;
  if (c > 0x3000) return false;
  return std::binary_search(kWhiteSpace.begin(), kWhiteSpace.end(), c);
}

}  // namespace pipette::data
