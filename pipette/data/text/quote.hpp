// quote.hpp: values and pieces of input as error messages show them.
//
// Internal to pipette, not part of the public interface. Every message that shows a value or a
// piece of input (the rejection of a command with the current value, the number parser's
// errors, the URL decoder's, index not found, the tool's messages about its operands) goes
// through these helpers, so that they all show text alike and none grows with the value: text
// of up to kMaxShownSize bytes is shown whole, a longer one by its start, then "..." and its
// length in bytes:
//   tointeger is not a valid command for value of type string (abc)
//   parsing integer "\x01\x01...\x01"... (300000000 bytes): invalid syntax
//
// An interface for pipette's own programs as well: the tool shows operands and input in its
// messages as the library does. cli/README.md lists what the tool uses of the libraries; a change
// here is a change to the tool.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pipette::data {

// The longest text a message shows whole.
inline constexpr std::size_t kMaxShownSize = 1024;

// Appends `text` as it is when it is at most kMaxShownSize bytes long. A longer text is shown by
// its start, the whole characters (UTF-8 sequences; an invalid byte is one) that fit in
// kMaxShownSize bytes, followed by "... (N bytes)" with N its length.
// Example: EXPECT_EQ(shown(std::string(2000, 'a')), std::string(1024, 'a') + "... (2000 bytes)");
void appendShown(std::string& out, std::string_view text);
[[nodiscard]] std::string shown(std::string_view text);

// Appends `text` between two `quoteMark`s (double quotes unless said), character by character as
// appendEscapedCharacter writes them: valid UTF-8 as it is, the quote mark and a backslash with a
// backslash before them, control and format characters and bytes that are not valid UTF-8 as
// byte escapes. A text longer than kMaxShownSize bytes is cut as appendShown cuts it: its start
// in quotes, then "... (N bytes)".
// Example: EXPECT_EQ(quote("a\"é\n\xff"), R"("a\"é\n\xff")");
void appendQuoted(std::string& out, std::string_view text, char quoteMark = '"');
[[nodiscard]] std::string quote(std::string_view text, char quoteMark = '"');

// Appends the character of `text` that starts at `pos` (its UTF-8 sequence, or one byte that
// begins none) as quoted text shows it between two `quoteMark`s (an ASCII byte), and returns its
// size in bytes. A valid character is copied, with a backslash before it when it is `quoteMark`
// or a backslash. A control character (U+0000 to U+001F, U+007F to U+009F), a format character
// (unicode.hpp's isFormatCharacter: the byte order mark, zero-width and bidirectional controls;
// none of them would show) and a byte that begins no valid UTF-8 sequence are written as
// appendByteEscape writes each of their bytes. REQUIRES: pos < text.size().
std::size_t appendEscapedCharacter(std::string& out, std::string_view text, std::size_t pos,
                                   char quoteMark);

// Appends the escape of one byte: \a, \b, \f, \n, \r, \t or \v where it has such a name, \x
// with two lower-case hexadecimal digits otherwise. Every message that shows raw bytes escapes
// them so.
void appendByteEscape(std::string& out, unsigned char byte);

}  // namespace pipette::data
