// quote.hpp: text written in double quotes for error messages.
//
// Internal to pipette, not part of the public interface. Every message that quotes a piece of
// input (the number parser's errors, the URL decoder's) uses this one helper, so that they all
// quote alike.
#pragma once

#include <string>
#include <string_view>

namespace pipette::data {

// Appends `text` between double quotes. A quotation mark and a backslash get a backslash before
// them; a byte that is not printable ASCII (below 0x20, 0x7F and above) is written as \a, \b, \f,
// \n, \r, \t or \v where it has such a name, and as \x with two lower-case hexadecimal digits
// otherwise. Every other byte is copied.
// Example: EXPECT_EQ(quote("a\"b\n\xff"), R"("a\"b\n\xff")");
void appendQuoted(std::string& out, std::string_view text);

// Appends the escape of one byte that is not printable ASCII (below 0x20, 0x7F and above), as
// appendQuoted writes it: \a, \b, \f, \n, \r, \t or \v where it has such a name, \x with two
// lower-case hexadecimal digits otherwise. Every message that shows raw bytes escapes them so.
void appendByteEscape(std::string& out, unsigned char byte);
[[nodiscard]] std::string quote(std::string_view text);

}  // namespace pipette::data
