// suggest.hpp: the known word closest to a misspelled one, for "did you mean" hints.
//
// Internal to pipette, not part of the public interface.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace pipette::data {

// The edit distance between `a` and `b` with letters compared without regard to ASCII case: the
// fewest insertions, deletions, substitutions and swaps of two neighbouring bytes that turn one
// into the other (the swap counts once). Gives up and returns `limit + 1` as soon as the
// distance must pass `limit`, so that a long word costs little.
// Example: EXPECT_EQ(editDistance("strtolowr", "strtolower", 3), 1);
[[nodiscard]] std::size_t editDistance(std::string_view a, std::string_view b, std::size_t limit);

// The word of `candidates` closest to `typed`, or an empty view when none is close enough: at
// most 1 edit away for a word of up to 3 bytes, 2 for up to 6 bytes, 3 for a longer one. Among
// words equally close, the first one wins.
// Example: EXPECT_EQ(closestWord("TOUPPER", words), "toupper");
[[nodiscard]] std::string_view closestWord(std::string_view typed,
                                           std::span<const std::string_view> candidates);

}  // namespace pipette::data
