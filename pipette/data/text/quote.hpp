// quote.hpp: text as messages show it, by one routine.
//
// Internal to pipette, not part of the public interface. Every message that shows a value or a
// piece of input (the rejection of a command with the current value, the number parser's
// errors, the URL decoder's, index not found, the compiler's diagnostics, the tool's messages
// about its operands, and the tool's display of every message) goes through appendText, so that
// they all cut text alike and escape the same characters, and none grows with the value. Text of
// up to a limit (kMaxShownSize bytes unless said) is shown whole, a longer one by its start, then
// "..." and its length in bytes:
//   tointeger is not a valid command for value of type string (abc)
//   parsing integer "\x01\x01...\x01"... (300000000 bytes): invalid syntax
// The characters escaped, each of their bytes as appendByteEscape writes it: the controls (U+0000
// to U+001F, U+007F to U+009F), the format characters (unicode.hpp's isFormatCharacter: the byte
// order mark, zero-width and bidirectional controls; none of them would show as itself, and some
// would reorder what follows them on a terminal) and the bytes that begin no valid UTF-8 sequence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pipette::data {

// The longest text a message shows whole.
inline constexpr std::size_t kMaxShownSize = 1024;

// How appendText shows a text.
struct TextForm {
  // Escape the characters listed above; otherwise every byte is copied, as Transform's
  // messages show a value among their fixed words.
  bool escape = true;
  // Between two of these (an ASCII byte), which is then escaped inside with a backslash, as the
  // backslash itself is; 0: no quotes, and neither escaped.
  char quoteMark = '\0';
  // The most bytes shown whole; a longer text is shown by the whole characters (UTF-8
  // sequences; an invalid byte is one) that fit in as many bytes, then "... (N bytes)" with N
  // its length (after the closing quote mark).
  std::size_t maxShown = kMaxShownSize;
};

// Appends `text` as `form` says. The one routine of this file: the others are its usual forms.
// Example: std::string out; appendText(out, "a'\n", {.quoteMark = '\''}); EXPECT_EQ(out,
// R"('a\'\n')");
void appendText(std::string& out, std::string_view text, TextForm form);

// Appends `text` as it is, cut at kMaxShownSize bytes: appendText with no escapes and no quotes.
// Example: EXPECT_EQ(shown(std::string(2000, 'a')), std::string(1024, 'a') + "... (2000 bytes)");
void appendShown(std::string& out, std::string_view text);
[[nodiscard]] std::string shown(std::string_view text);

// Appends `text` between two `quoteMark`s (double quotes unless said), escaped and cut at
// `maxShown` bytes.
// Example: EXPECT_EQ(quote("a\"é\n\xff"), R"("a\"é\n\xff")");
void appendQuoted(std::string& out, std::string_view text, char quoteMark = '"',
                  std::size_t maxShown = kMaxShownSize);
[[nodiscard]] std::string quote(std::string_view text, char quoteMark = '"',
                                std::size_t maxShown = kMaxShownSize);

// Appends the whole of `text` escaped, without quotes, as the tool shows a message on a
// terminal: a message's own backslashes and quote marks stay as they are.
// Example: std::string out; appendEscaped(out, "a\u202eb\\"); EXPECT_EQ(out, R"(a\xe2\x80\xaeb\)");
void appendEscaped(std::string& out, std::string_view text);

// Appends the character of `text` that starts at `pos` (its UTF-8 sequence, or one byte that
// begins none) as appendText shows it escaped between two `quoteMark`s (0: without quotes), and
// returns its size in bytes: an escaped character as the escapes of its bytes, any other copied,
// with a backslash before it when it is `quoteMark` or, with a quote mark, a backslash.
// REQUIRES: pos < text.size().
std::size_t appendEscapedCharacter(std::string& out, std::string_view text, std::size_t pos,
                                   char quoteMark);

// Appends the escape of one byte: \a, \b, \f, \n, \r, \t or \v where it has such a name, \x
// with two lower-case hexadecimal digits otherwise. Every message that shows raw bytes escapes
// them so.
void appendByteEscape(std::string& out, unsigned char byte);

}  // namespace pipette::data
