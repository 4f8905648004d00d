// suggest.hpp: the known word closest to a misspelled one, for "did you mean" hints.
//
// Internal to pipette, not part of the public interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace pipette::data {

// The edit distance between `a` and `b` with letters compared without regard to ASCII case: the
// fewest insertions, deletions, substitutions and swaps of two neighbouring bytes that turn one
// into the other (the swap counts once). Gives up and returns `limit + 1` as soon as the
// distance must pass `limit`, so that a long word costs little.
// Example: EXPECT_EQ(editDistance("strtolowr", "strtolower", 3), 1);
[[nodiscard]] std::size_t editDistance(std::string_view a, std::string_view b, std::size_t limit);

// The word of `candidates` closest to `typed`, or an empty view when none is close enough: at
// most 1 edit away for a word of up to 3 bytes, 2 for up to 6 bytes, 3 for a longer one. Among
// words equally close, the first one wins. Compares `typed` with every candidate.
// Example: EXPECT_EQ(closestWord("TOUPPER", words), "toupper");
[[nodiscard]] std::string_view closestWord(std::string_view typed,
                                           std::span<const std::string_view> candidates);

// A list of known words indexed for many closestWord questions: `closest(typed)` gives exactly
// what closestWord(typed, words) gives, in time that grows with the words close to `typed`, not
// with all of them.
//
// The index files each word (ASCII letters lowered) under every text that deleting at most three
// of its bytes leaves: two words within a few edits of each other leave a common text after as
// many deletions from each (a substitution or a swap is one deletion on each side, an insertion
// one on one side), so the words filed under the typed word's own deletions are every candidate,
// and each is then measured exactly. A word of more than kIndexedSize bytes, whose deletions would
// be too many to file, is kept in a list by size and compared with typed words of about its size.
// The index costs about 9 bytes per filed text (at most 176, some 1.6 KB, for a word of 10
// bytes); below `indexFrom` words there is none, and every question compares with every word.
//
// The words' bytes are not copied: REQUIRES that they outlive the object. Immutable once made;
// `closest` may be called from several threads at once. Making one throws std::bad_alloc (and
// std::length_error) only.
class WordSuggester {
 public:
  static constexpr std::size_t kIndexFrom = 256;
  static constexpr std::size_t kIndexedSize = 16;

  explicit WordSuggester(std::vector<std::string_view> words, std::size_t indexFrom = kIndexFrom);

  [[nodiscard]] std::string_view closest(std::string_view typed) const;

 private:
  // The candidates for `typed` (indices into words_), by the index.
  void filedCandidates(std::string_view typed, std::size_t limit,
                       std::vector<std::uint32_t>& out) const;
  void sizedCandidates(std::string_view typed, std::size_t limit,
                       std::vector<std::uint32_t>& out) const;

  std::vector<std::string_view> words_;
  bool indexed_ = false;
  // Per filed text: its hash in the upper half, the word's index in the lower; sorted.
  std::vector<std::uint64_t> filed_;
  // Where in filed_ the hashes of each value of their top directoryBits_ bits begin, and one
  // past the end: a lookup goes straight to its few entries.
  std::vector<std::uint32_t> directory_;
  unsigned directoryBits_ = 0;
  // The words longer than kIndexedSize: (size, index), sorted.
  std::vector<std::pair<std::size_t, std::uint32_t>> long_;
};

}  // namespace pipette::data
