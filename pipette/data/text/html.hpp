// html.hpp: HTML escaping of five characters, and the resolving of character references.
//
// Internal to pipette, not part of the public interface. htmlSpecialChars serves the
// htmlspecialchars command; htmlUnescape serves html_entity_decode and also htmlentities and
// html_entity_encode, which unescape exactly as html_entity_decode does, although their names
// suggest the opposite. Both work on bytes: everything that is not replaced is copied as it
// stands, invalid UTF-8 included.
#pragma once

#include <cstddef>
#include <string_view>

#include "pipette/data/internal/result_limit.hpp"
#include "pipette/data/result.hpp"

namespace pipette::data {

// The string with exactly five characters replaced: & by "&amp;", ' by "&#39;", < by "&lt;",
// > by "&gt;" and " by "&#34;". A reference already in the text is escaped again.
// Fails with "result too large", before allocating, when the result would be longer than
// `maxSize` bytes.
// Example: EXPECT_EQ(htmlSpecialChars("a<b & 'c'").value(), Value("a&lt;b &amp; &#39;c&#39;"));
//          EXPECT_EQ(htmlSpecialChars("&amp;").value(), Value("&amp;amp;"));
[[nodiscard]] Result htmlSpecialChars(std::string_view text,
                                      std::size_t maxSize = kResultSizeLimit);

// The string with every character reference replaced by the characters it stands for, by the
// HTML standard's rules for references in text:
//   - A named reference: "&" and the longest name of the standard's table (html_entities.hpp)
//     that the text continues with. A name that the table also lists without its semicolon is
//     recognised without it, even where more letters follow: "&ampx" gives "&x" and
//     "&notanentity;" gives "¬anentity;". Some names stand for two characters.
//   - A numeric reference: "&#" and decimal digits, or "&#x" or "&#X" and hexadecimal digits (of
//     either case), then an optional ";". It stands for the character of that code, except that
//     0x80 to 0x9F stand for the Windows-1252 characters of those codes (the five codes that
//     Windows-1252 leaves unassigned stay themselves), and 0, a surrogate (0xD800 to 0xDFFF) and
//     any number above 0x10FFFF, however many digits it has, stand for U+FFFD.
//   - An ampersand that begins no reference, such as "&#;", "&x" or "& ", stays as it is; the
//     text after it is read on as ordinary text.
// Never fails on any input except with "result too large" when the result would be longer than
// `maxSize` bytes (a replacement is at most 6/5 of the length of its reference); the time is
// linear in the length of `text`.
// Example: EXPECT_EQ(htmlUnescape("&lt;p&gt; &amp;amp; &#65;&#x42; &copy").value(),
//                    Value("<p> &amp; AB ©"));
[[nodiscard]] Result htmlUnescape(std::string_view text, std::size_t maxSize = kResultSizeLimit);

}  // namespace pipette::data
