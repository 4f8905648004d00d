// substring_search.hpp: finding a fixed text in a value, in time linear in the value.
//
// Internal to pipette, not part of the public interface. split and replace find their separator
// with this searcher, so that their time stays linear in the value and the separator whatever
// both hold.
//
// It is Knuth-Morris-Pratt: a table of the pattern's borders, built once in time and memory
// linear in the pattern, lets the scan go on after a partial match without going back in the
// text. Whenever nothing is matched, the C library's memchr skips ahead to the pattern's first
// byte; matching runs are compared eight bytes at a time. The alternatives fall short:
// std::string_view::find compares the pattern afresh at every position where its first byte occurs
// (value length times pattern length for `aa...ab` in `aa...a`), the Boyer-Moore-Horspool searcher
// is just as slow on such input, and memmem is not in every C library nor promised linear for every
// pattern length in those that have it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace pipette::data {

class SubstringSearcher {
 public:
  // REQUIRES: `pattern` is not empty. The searcher refers to the bytes of `pattern`, which must
  // outlive it. Allocates a table of pattern.size() entries for a pattern of two bytes or more
  // (std::bad_alloc when that fails).
  explicit SubstringSearcher(std::string_view pattern);

  // The position of the first occurrence of the pattern in `text` that begins at `from` or
  // later, or std::string_view::npos when there is none (`from` beyond the text included).
  // Each call reads the text from `from` up to the end of the occurrence it finds, so that
  // finding every occurrence from left to right without overlap (each search starting at the
  // end of the previous occurrence) takes time linear in text.size() in all.
  // Example: EXPECT_EQ(SubstringSearcher("aab").find("aaaab"), 2);
  [[nodiscard]] std::size_t find(std::string_view text, std::size_t from = 0) const noexcept;

 private:
  std::string_view pattern_;
  // border_[i]: the length of the longest proper prefix of pattern_[0, i] that is also its
  // suffix. Empty for a pattern of one byte, which memchr alone finds.
  std::vector<std::size_t> border_;
};

}  // namespace pipette::data
