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

// Appends `text` between double quotes. A quotation mark and a backslash get a backslash before
// them; a byte that is not printable ASCII (below 0x20, 0x7F and above) is written as \a, \b, \f,
// \n, \r, \t or \v where it has such a name, and as \x with two lower-case hexadecimal digits
// otherwise. Every other byte is copied. A text longer than kMaxShownSize bytes is cut as
// appendShown cuts it: its start in quotes, then "... (N bytes)".
// Example: EXPECT_EQ(quote("a\"b\n\xff"), R"("a\"b\n\xff")");
void appendQuoted(std::string& out, std::string_view text);
[[nodiscard]] std::string quote(std::string_view text);

// Appends the escape of one byte that is not printable ASCII (below 0x20, 0x7F and above), as
// appendQuoted writes it: \a, \b, \f, \n, \r, \t or \v where it has such a name, \x with two
// lower-case hexadecimal digits otherwise. Every message that shows raw bytes escapes them so.
void appendByteEscape(std::string& out, unsigned char byte);

}  // namespace pipette::data
