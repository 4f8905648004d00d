// markup.hpp: removal of markup tags from text.
//
// Internal to pipette, not part of the public interface. Serves the plaintext command.
#pragma once

#include <string>
#include <string_view>

namespace pipette::data {

// The text without its tags: from left to right, each "<" up to and including the nearest ">"
// after it is removed, across line feeds and any other bytes. A "<" with no ">" after it stays,
// and so does everything after it; a ">" with no "<" before it stays. This is exactly what
// removing every match of the expression "<(.|\n)*?>" from left to right gives, found by one
// linear scan rather than by std::regex, whose recursion overflows the stack on long input.
// The result is never longer than the text; never fails.
// Example: EXPECT_EQ(removeMarkup("<p>Hello <b>World</b></p>"), "Hello World");
//          EXPECT_EQ(removeMarkup("a<b>c<d"), "ac<d");
//          EXPECT_EQ(removeMarkup("<<x>y"), "y");
[[nodiscard]] std::string removeMarkup(std::string_view text);

}  // namespace pipette::data
