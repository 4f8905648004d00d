// util.hpp: word wrap, the layout step behind the wordwrap command.
//
// Internal to pipette, not part of the public interface.
//
// wordWrap walks `str` character by character (UTF-8; a byte that begins no valid sequence is
// read as U+FFFD and written as its three bytes) and keeps a count `current` of the bytes on the
// output line, a buffer of pending white space and a buffer of the pending word:
//   - A line feed writes the pending word with the white space before it, or, without a pending
//     word, the white space alone if current plus its length is at most `width`. Then it writes
//     the line feed and restarts the count.
//   - Other white space (the White_Space set of unicode.hpp) first writes a pending word with the
//     white space before it, adding both lengths to current, then becomes pending itself.
//   - Any other character joins the pending word. If current plus the pending white space plus
//     the pending word is then greater than `width`, and the pending word is shorter than
//     `width`, `br` is written, the pending white space is dropped and current restarts at 0.
//   - At the end the pending word is written with its white space, or, without a pending word,
//     the white space if it still fits within `width`.
// Lengths are bytes and comparisons unsigned; `br` is not counted in current. So a break comes
// before the word that overflows the line, never inside a word; at most one break precedes a
// word; a word longer than the line stays whole; widths 0 and 1 insert no break.
//
// Example:
//   EXPECT_EQ(wordWrap("The quick brown fox", 10, "\n"), "The quick\nbrown fox");
//   EXPECT_EQ(wordWrap("abc defghij", 5, "<br>"), "abc<br>defghij");
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pipette::data {

// The wrapped text as a new string; its buffer is sized for the length of `str` up front.
[[nodiscard]] std::string wordWrap(std::string_view str, std::uint64_t width, std::string_view br);

// The length in bytes of wordWrap(str, width, br), computed without building it; a length beyond
// the 64-bit range gives UINT64_MAX. Lets a caller refuse a result too large before building it.
[[nodiscard]] std::uint64_t wordWrapSize(std::string_view str, std::uint64_t width,
                                         std::string_view br) noexcept;

}  // namespace pipette::data
