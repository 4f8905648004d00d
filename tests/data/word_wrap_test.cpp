// wordWrap step by step: breaks before the word that overflows the line, at most one per word,
// line feeds copied with the count restarted, white space at line ends kept only when it fits,
// bytes counted (U+FFFD for an invalid byte is three), and wordWrapSize agreeing with it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "pipette/data/text/word_wrap.hpp"

namespace pipette::data {
namespace {

constexpr std::uint64_t kBeyondAnyLine = std::numeric_limits<std::uint64_t>::max();

struct WrapCase {
  std::string_view str;
  std::uint64_t width;
  std::string_view br;
  std::string_view expected;
};

void PrintTo(const WrapCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(std::string(c.str)) << " width " << c.width << " br "
      << ::testing::PrintToString(std::string(c.br));
}

class WordWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WordWrap, WrapsAndMeasures) {
  const WrapCase& c = GetParam();
  const std::string wrapped = wordWrap(c.str, c.width, c.br);
  EXPECT_EQ(wrapped, c.expected);
  EXPECT_EQ(wordWrapSize(c.str, c.width, c.br), wrapped.size());
}

INSTANTIATE_TEST_SUITE_P(
    BreaksBeforeTheOverflowingWord, WordWrap,
    ::testing::Values(WrapCase{"The quick brown fox", 10, "\n", "The quick\nbrown fox"},
                      WrapCase{"The quick brown fox", 10, "<br>", "The quick<br>brown fox"},
                      WrapCase{"abc defghij", 5, "\n", "abc\ndefghij"},
                      WrapCase{"abcde fghij", 5, "\n", "abcde\nfghij"},
                      WrapCase{"hello world", 6, "\n", "hello\nworld"},
                      // The break text does not count toward the line.
                      WrapCase{"aa bb cc", 5, "<br>", "aa bb<br>cc"},
                      // An empty break text only drops the white space before the word.
                      WrapCase{"abc defghij", 5, "", "abcdefghij"}, WrapCase{"", 5, "\n", ""}));

INSTANTIATE_TEST_SUITE_P(
    LongWordsStayWhole, WordWrap,
    ::testing::Values(WrapCase{"abcdefgh ij", 5, "\n", "abcdefgh\nij"},
                      WrapCase{"abcdefgh", 3, "\n", "abcdefgh"},
                      WrapCase{"a verylongword b", 5, "\n", "a\nverylongword\nb"},
                      WrapCase{"The quick brown fox", 0, "\n", "The quick brown fox"},
                      WrapCase{"The quick brown fox", 1, "\n", "The quick brown fox"},
                      WrapCase{"The quick brown fox", kBeyondAnyLine, "\n",
                               "The quick brown fox"}));

INSTANTIATE_TEST_SUITE_P(
    LineFeedsAndLineEnds, WordWrap,
    ::testing::Values(WrapCase{"ab   \ncd", 3, "\n", "ab\ncd"},
                      WrapCase{"ab   \ncd", 10, "\n", "ab   \ncd"}, WrapCase{"ab  ", 3, "\n", "ab"},
                      WrapCase{"ab  ", 4, "\n", "ab  "},
                      WrapCase{"word  \n  next", 4, "\n", "word\n\nnext"},
                      WrapCase{"a\n\nb", 1, "-", "a\n\nb"},
                      // The count restarts after a line feed.
                      WrapCase{"aa bb \ndd ee", 5, "|", "aa bb\ndd ee"},
                      WrapCase{"   ", 2, "\n", ""}, WrapCase{"   ", 3, "\n", "   "},
                      WrapCase{"a\r\nb", 1, "\n", "a\nb"}, WrapCase{"a\r\nb", 5, "\n", "a\r\nb"}));

INSTANTIATE_TEST_SUITE_P(WhiteSpaceAtLineStartCounts, WordWrap,
                         ::testing::Values(WrapCase{"   abc", 4, "\n", "\nabc"},
                                           WrapCase{"   abc", 6, "\n", "   abc"},
                                           WrapCase{"a\tb", 2, "\n", "a\nb"}));

INSTANTIATE_TEST_SUITE_P(
    CountsBytesOfCharacters, WordWrap,
    ::testing::Values(WrapCase{"héllo wörld", 6, "\n", "héllo\nwörld"},
                      // U+3000 is white space of three bytes, U+00A0 of two.
                      WrapCase{"ab\u3000cd", 6, "\n", "ab\ncd"},
                      WrapCase{"ab\u3000cd", 7, "\n", "ab\u3000cd"},
                      WrapCase{"a\u00A0b", 2, "\n", "a\nb"},
                      // U+200B is no white space: one word.
                      WrapCase{"a\u200Bb", 2, "\n", "a\u200Bb"},
                      // An invalid byte is a word character of three bytes (U+FFFD).
                      WrapCase{"ab \xFF", 3, "\n", "ab \xEF\xBF\xBD"},
                      WrapCase{"ab \xFF", 4, "\n", "ab\n\xEF\xBF\xBD"},
                      WrapCase{"\xC3 \xC3", 100, "\n", "\xEF\xBF\xBD \xEF\xBF\xBD"}));

// Zero bytes are word characters like any other.
TEST(WordWrapBytes, ZeroBytesAreWordCharacters) {
  const std::string text("a\0 b\0", 5);
  EXPECT_EQ(wordWrap(text, 3, "\n"), std::string("a\0\nb\0", 5));
}

}  // namespace
}  // namespace pipette::data
