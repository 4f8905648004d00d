// SubstringSearcher: the first occurrence at or after a position, on a table of cases (the
// patterns with long borders among them, where a search that restarts after a partial match
// goes wrong or slow), and the same answers as a naive search on many random small inputs.
#include "pipette/data/text/substring_search.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

namespace pipette::data {
namespace {

constexpr std::size_t npos = std::string_view::npos;

struct SearchCase {
  std::string text;
  std::string pattern;
  std::size_t from;
  std::size_t expected;
};

TEST(SubstringSearcher, FindsTheFirstOccurrenceFromAPosition) {
  const std::string manyA(1000, 'a');
  const SearchCase cases[] = {
      {"", "a", 0, npos},
      {"a", "a", 0, 0},
      {"a", "a", 1, npos},
      {"a", "a", 5, npos},
      {"ba", "a", 0, 1},
      {"abc", "abc", 0, 0},
      {"ab", "abc", 0, npos},
      {"xabcabc", "abc", 2, 4},
      {"abcab", "abc", 1, npos},
      // After a partial match the search goes on inside it.
      {"aaaab", "aab", 0, 2},
      {"abababc", "ababc", 0, 2},
      {"abacabab", "abab", 0, 4},
      {"aabaabaaab", "aabaaab", 0, 3},
      {"abcabd", "abd", 0, 3},
      // A match that would overlap the starting position is not seen.
      {"aaaa", "aa", 1, 1},
      {"aaaa", "aa", 3, npos},
      // aa...ab in aa...a: all but found at every position.
      {manyA, std::string(999, 'a') + 'b', 0, npos},
      {manyA + 'b', std::string(999, 'a') + 'b', 0, 1},
      {manyA, 'b' + std::string(99, 'a'), 0, npos},
      {manyA, manyA, 0, 0},
      {manyA, manyA + 'a', 0, npos},
      // Bytes of every value, the zero byte included.
      {std::string("a\0b\xff", 4), std::string("\0b", 2), 0, 1},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9", 1, 3},
  };
  for (const SearchCase& c : cases) {
    const SubstringSearcher searcher(c.pattern);
    EXPECT_EQ(searcher.find(c.text, c.from), c.expected)
        << ::testing::PrintToString(c.text.substr(0, 40)) << " "
        << ::testing::PrintToString(c.pattern.substr(0, 40)) << " from " << c.from;
  }
}

// Every occurrence without overlap, each search starting where the previous occurrence ends.
TEST(SubstringSearcher, FindsOccurrencesOneAfterAnother) {
  const SubstringSearcher searcher("aa");
  const std::string text = "aaaaabaa";
  std::vector<std::size_t> found;
  for (std::size_t pos = searcher.find(text); pos != npos; pos = searcher.find(text, pos + 2)) {
    found.push_back(pos);
  }
  EXPECT_EQ(found, (std::vector<std::size_t>{0, 2, 6}));
}

std::size_t naiveFind(std::string_view text, std::string_view pattern, std::size_t from) {
  for (std::size_t pos = from; pos <= text.size() && text.size() - pos >= pattern.size(); ++pos) {
    if (text.substr(pos, pattern.size()) == pattern) return pos;
  }
  return npos;
}

// Patterns of 1 to 70 letters of two or three, mostly `a` (so that they have long borders, and the
// word-wise comparison of long runs is crossed at every offset), in texts pieced together from
// prefixes of the pattern and single letters, where partial matches abound.
TEST(SubstringSearcher, AgreesWithANaiveSearchOnRandomInputs) {
  std::mt19937 random(20240615);
  const auto below = [&random](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  // The third letter differs from the others in its high bit.
  const auto letter = [&](std::size_t alphabet) {
    return below(10) < 7 ? 'a' : "ab\xE1"[below(alphabet)];
  };
  for (int round = 0; round < 20000; ++round) {
    const std::size_t alphabet = round % 3 == 0 ? 3 : 2;
    std::string pattern(1 + below(round % 4 == 0 ? 70 : 6), ' ');
    for (char& c : pattern) c = letter(alphabet);
    std::string text;
    const std::size_t pieces = below(12);
    for (std::size_t i = 0; i < pieces; ++i) {
      if (below(2) == 0) text += pattern.substr(0, 1 + below(pattern.size()));
      text += letter(alphabet);
    }
    const std::size_t from = below(text.size() + 2);
    ASSERT_EQ(SubstringSearcher(pattern).find(text, from), naiveFind(text, pattern, from))
        << text << " " << pattern << " from " << from;
  }
}

}  // namespace
}  // namespace pipette::data
