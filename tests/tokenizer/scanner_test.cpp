// The scanner: defined words, keywords, numbers, unknown bytes, whitespace, lines and the
// ends of a scan.
#include <gtest/gtest.h>

#include <string>

#include "scan_helpers.hpp"

namespace pipette::tokenizer {
namespace {

using testing::scanAll;
using testing::Scanned;
using Tokens = std::vector<Scanned>;

// Whitespace with no token after it becomes the stream's tail, and Parsed() counts it: the last
// input gives no token, a tail of five bytes and 5 parsed.
TEST(Scanner, EmptyAndWhitespaceOnlyInputsYieldNoToken) {
  auto t = Tokenizer::New();
  for (std::string_view text : {"", " ", "\t\n\r  "}) {
    Stream s = t->ParseString(text);
    EXPECT_FALSE(s.IsValid()) << '"' << text << '"';
    EXPECT_EQ(s.Len(), 0);
    EXPECT_EQ(s.WsTail(), text);
    EXPECT_EQ(s.Parsed(), static_cast<std::int64_t>(text.size()));
  }
}

// Both orders of definition must give the same tokens. The third check covers the fallback: abd
// fails to match abc at its third byte, so the shorter ab is taken and d is left for a keyword.
TEST(Scanner, LongestDefinedWordWinsWhateverTheOrderOfDefinition) {
  auto a = Tokenizer::New();
  a->DefineTokens(1, {"ab"}).DefineTokens(2, {"abc"});
  auto b = Tokenizer::New();
  b->DefineTokens(2, {"abc"}).DefineTokens(1, {"ab"});
  const Tokens expected = {{2, "abc"}, {TokenKeyword, "d"}};
  EXPECT_EQ(scanAll(*a, "abcd"), expected);
  EXPECT_EQ(scanAll(*b, "abcd"), expected);
  EXPECT_EQ(scanAll(*a, "abd"), (Tokens{{1, "ab"}, {TokenKeyword, "d"}}));
}

// Defined words need no boundary after them, so statics splits. They are tried where a token
// starts, not inside a running keyword, so xstatic stays whole.
TEST(Scanner, DefinedWordsMatchWhateverFollowsThem) {
  auto t = Tokenizer::New();
  t->DefineTokens(5, {"static"});
  EXPECT_EQ(scanAll(*t, "statics"), (Tokens{{5, "static"}, {TokenKeyword, "s"}}));
  EXPECT_EQ(scanAll(*t, "xstatic"), (Tokens{{TokenKeyword, "xstatic"}}));
}

// Length cannot decide between two equal words, so the earlier definition does, and the second key
// is not reported for this text.
TEST(Scanner, EqualLengthWordsOfOneFirstByteKeepDefinitionOrder) {
  auto t = Tokenizer::New();
  t->DefineTokens(1, {"ab"}).DefineTokens(2, {"ab"});
  EXPECT_EQ(scanAll(*t, "ab"), (Tokens{{1, "ab"}}));
}

TEST(Scanner, WordsOfOneByteTwoBytesAndMoreThanEightBytesMatchExactly) {
  // "ab" and "bC" land in one of the scanner's two-byte lists; "b" is a one-byte word under the
  // same first byte as "bC"; the long words differ only past their eighth byte.
  auto t = Tokenizer::New();
  // The word b is given to keys 1 and 2, and the cases expect key 1, the earlier definition. The
  // three long words share their first eight bytes, so a comparison that stopped there could not
  // tell abcdefghij from abcdefghik.
  t->DefineTokens(1, {"ab", "bCd", "b"})
      .DefineTokens(2, {"b", "|", "||"})
      .DefineTokens(3, {"abcdefgh", "abcdefghij", "abcdefghik"});
  // Several inputs stop just short of a longer word and must fall back to a shorter one: abcdefghi
  // takes the eight-byte word and leaves i, and abcdefg drops to ab and leaves cdefg. The last
  // group puts short words at the very end of a longer input, where bC must not match bCd for want
  // of its third byte.
  const struct {
    std::string_view input;
    Tokens expected;
  } cases[] = {
      {"bCd ab", {{1, "bCd"}, {1, "ab"}}},
      {"bC", {{1, "b"}, {TokenKeyword, "C"}}},  // the one-byte word, defined first, wins
      {"b", {{1, "b"}}},
      {"|||", {{2, "||"}, {2, "|"}}},
      {"abcdefghij abcdefghik", {{3, "abcdefghij"}, {3, "abcdefghik"}}},
      {"abcdefghi", {{3, "abcdefgh"}, {TokenKeyword, "i"}}},
      {"abcdefgh", {{3, "abcdefgh"}}},
      {"abcdefg", {{1, "ab"}, {TokenKeyword, "cdefg"}}},
      // The last bytes of an input of eight bytes or more
      {"abcdefgh ab", {{3, "abcdefgh"}, {1, "ab"}}},
      {"abcdefgh bCd", {{3, "abcdefgh"}, {1, "bCd"}}},
      {"abcdefgh bC", {{3, "abcdefgh"}, {1, "b"}, {TokenKeyword, "C"}}},
      {"abcdefgh\tb", {{3, "abcdefgh"}, {1, "b"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(scanAll(*t, c.input), c.expected) << c.input;
}

// Ignored definitions raise no error: x and y simply scan as keywords. An empty word is dropped by
// itself, and z from the same call stays defined, so key 4 lists one word.
TEST(Scanner, KeysBelowOneAndEmptyWordsDefineNothing) {
  auto t = Tokenizer::New();
  t->DefineTokens(0, {"x"}).DefineTokens(-3, {"y"}).DefineTokens(4, {"", "z"});
  EXPECT_EQ(scanAll(*t, "x y z"), (Tokens{{TokenKeyword, "x"}, {TokenKeyword, "y"}, {4, "z"}}));
  EXPECT_TRUE(t->TokensOf(0).empty());
  ASSERT_EQ(t->TokensOf(4).size(), 1u);
}

// TokensOf and the scanner's own lists part ways here. After the second call TokensOf(7) holds c
// alone, yet a and b still scan with key 7, so redefining a key does not take its old words out of
// use.
TEST(Scanner, ALaterDefinitionReplacesTheKeysListButEarlierWordsStillScan) {
  auto t = Tokenizer::New();
  t->DefineTokens(7, {"a", "b"}).DefineTokens(7, {"c"});
  ASSERT_EQ(t->TokensOf(7).size(), 1u);
  EXPECT_EQ(t->TokensOf(7)[0].Token(), "c");
  EXPECT_EQ(scanAll(*t, "a b c"), (Tokens{{7, "a"}, {7, "b"}, {7, "c"}}));
}

TEST(Scanner, DefinedWordValuesReferToTheDefinitionsNotToTheInput) {
  auto t = Tokenizer::New();
  std::string word = "up";
  t->DefineTokens(1, {word});
  word = "xx";  // the configuration keeps its own copy
  const std::string input = "up";
  Stream s = t->ParseString(input);
  ASSERT_TRUE(s.IsValid());
  EXPECT_EQ(s.Current()->value, "up");
  // Equal text cannot show where a value is stored, so the addresses are compared. Code that works
  // out a position by subtracting the input's address from a defined word's value would be wrong;
  // the token's offset gives the position.
  EXPECT_NE(s.Current()->value.data(), input.data());
}

// flags holds the OR of the option bits, and the test turns each bit into a call on the tokenizer.
struct FlagCase {
  std::uint16_t flags;
  std::string_view text;
  Tokens expected;
  friend void PrintTo(const FlagCase& c, std::ostream* os) {
    *os << "flags " << c.flags << ": " << c.text;
  }
};

class KeywordsAndNumbers : public ::testing::TestWithParam<FlagCase> {};

TEST_P(KeywordsAndNumbers, ScanAsExpected) {
  const FlagCase& c = GetParam();
  auto t = Tokenizer::New();
  if (c.flags & fAllowKeywordUnderscore) t->AllowKeywordUnderscore();
  if (c.flags & fAllowNumberInKeyword) t->AllowNumbersInKeyword();
  if (c.flags & fAllowNumberUnderscore) t->AllowNumberUnderscore();
  if (c.flags & fStopOnUnknown) t->StopOnUnknown();
  // This check ties the row to the calls above it: a bit that none of the four conditions handles
  // fails here, instead of letting the scan run with fewer options than the row names.
  EXPECT_EQ(t->Flags(), c.flags);
  EXPECT_EQ(scanAll(*t, c.text), c.expected) << "text: " << c.text;
}

// With these two bits a_b2 is one keyword; with no bits set, the underscore is an unknown byte and
// the digit starts an integer.
constexpr std::uint16_t kPipeFlags = fAllowKeywordUnderscore | fAllowNumberInKeyword;
constexpr TokenKey K = TokenKeyword;
constexpr TokenKey I = TokenInteger;
constexpr TokenKey F = TokenFloat;
constexpr TokenKey U = TokenUnknown;

// A number takes an exponent only when a digit follows it, so 1e+ gives back e and + and leaves
// the integer 1. A float takes one dot, which makes 1.2.3 end after 1.2. Underscores are accepted
// among integer digits, even last as in 1_, but not after the dot: 1.5_0 gives 1.5, _ and 0. Bytes
// that form no letter come out one token each, three for the euro sign. The literal with \xFF is
// split because a following b would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Table, KeywordsAndNumbers,
    ::testing::Values(
        // Keywords: letters of any script; with the pipe flags also _ and later digits.
        FlagCase{0, "abc def", {{K, "abc"}, {K, "def"}}},
        FlagCase{0, "a_b", {{K, "a"}, {U, "_"}, {K, "b"}}}, FlagCase{0, "x2", {{K, "x"}, {I, "2"}}},
        FlagCase{kPipeFlags, "a_b2 _x x2 ab_9", {{K, "a_b2"}, {K, "_x"}, {K, "x2"}, {K, "ab_9"}}},
        FlagCase{kPipeFlags, "9ab", {{I, "9"}, {K, "ab"}}},
        FlagCase{kPipeFlags, "2x", {{I, "2"}, {K, "x"}}},
        FlagCase{kPipeFlags, "1_000", {{I, "1"}, {K, "_000"}}},
        FlagCase{0, "\xC3\xA9t\xC3\xA9", {{K, "\xC3\xA9t\xC3\xA9"}}},          // été
        FlagCase{0, "\xCE\xB1\xCE\xB2", {{K, "\xCE\xB1\xCE\xB2"}}},            // αβ
        FlagCase{0, "\xE2\x82\xAC", {{U, "\xE2"}, {U, "\x82"}, {U, "\xAC"}}},  // € is no letter
        FlagCase{0,
                 "a\xFF"
                 "b",
                 {{K, "a"}, {U, "\xFF"}, {K, "b"}}},
        FlagCase{0, "\xC3", {{U, "\xC3"}}},  // a truncated sequence is one unknown byte
        // Numbers and their stages.
        FlagCase{0, "12", {{I, "12"}}},
        FlagCase{0,
                 "1.5 1. 1e5 1E+5 2.5e-3",
                 {{F, "1.5"}, {F, "1."}, {F, "1e5"}, {F, "1E+5"}, {F, "2.5e-3"}}},
        FlagCase{0, "1e", {{I, "1"}, {K, "e"}}}, FlagCase{0, "1e+", {{I, "1"}, {K, "e"}, {U, "+"}}},
        FlagCase{0, "1e+x", {{I, "1"}, {K, "e"}, {U, "+"}, {K, "x"}}},
        FlagCase{0, "1.2.3", {{F, "1.2"}, {U, "."}, {I, "3"}}},
        FlagCase{0, ".5", {{U, "."}, {I, "5"}}}, FlagCase{0, "1.x", {{F, "1."}, {K, "x"}}},
        FlagCase{0, "1e5e5", {{F, "1e5"}, {K, "e"}, {I, "5"}}},
        FlagCase{0, "1.5.", {{F, "1.5"}, {U, "."}}}, FlagCase{0, "-5", {{U, "-"}, {I, "5"}}},
        FlagCase{fAllowNumberUnderscore, "1_000_000 1_", {{I, "1_000_000"}, {I, "1_"}}},
        FlagCase{fAllowNumberUnderscore, "1.5_0", {{F, "1.5"}, {U, "_"}, {I, "0"}}},
        FlagCase{fAllowNumberUnderscore, "_1", {{U, "_"}, {I, "1"}}},
        // Stopping at the first unknown byte.
        FlagCase{fStopOnUnknown, "a ~ b", {{K, "a"}}},
        FlagCase{0, "a ~ b", {{K, "a"}, {U, "~"}, {K, "b"}}}));

// The scan stops at offset 2, where ~ stands. The space before it has been consumed but has no
// token to be the indent of, so it becomes the tail.
TEST(Scanner, StopOnUnknownLeavesTheWhitespaceBeforeTheByteAsTail) {
  auto t = Tokenizer::New();
  t->StopOnUnknown();
  Stream s = t->ParseString("a ~ b");
  EXPECT_EQ(s.Len(), 1);
  EXPECT_EQ(s.WsTail(), " ");
  EXPECT_EQ(s.Parsed(), 2);
}

TEST(Scanner, IndentsOffsetsAndLines) {
  auto t = Tokenizer::New();
  Stream s = t->ParseString("a  b\nc\r d\n\n");
  struct Want {
    std::string_view value;
    std::int64_t offset;
    std::int64_t line;
    std::string_view indent;
  };
  const Want wants[] = {{"a", 0, 1, ""}, {"b", 3, 1, "  "}, {"c", 5, 2, "\n"}, {"d", 8, 2, "\r "}};
  std::int64_t id = 0;
  for (const Want& w : wants) {
    ASSERT_TRUE(s.IsValid());
    const Token* token = s.Current();
    // The stream moves on before the token is checked, so the checks also need a token to stay
    // readable once it is no longer the current one.
    s.GoNext();
    EXPECT_EQ(token->id, id++);
    EXPECT_EQ(token->value, w.value);
    EXPECT_EQ(token->offset, w.offset) << w.value;
    EXPECT_EQ(token->line, w.line) << w.value;
    EXPECT_EQ(token->indent, w.indent) << w.value;
  }
  EXPECT_FALSE(s.IsValid());
  EXPECT_EQ(s.WsTail(), "\n\n");
}

TEST(Scanner, AZeroByteEndsTheScanWhereItStands) {
  auto t = Tokenizer::New();
  // The length of 6 keeps the zero byte and the cd after it in the text. Parsed() gives 3, the
  // offset of the zero byte, and cd yields no token.
  const std::string text("ab \0cd", 6);
  Stream s = t->ParseString(text);
  EXPECT_EQ(s.Len(), 1);
  EXPECT_EQ(s.Current()->value, "ab");
  EXPECT_EQ(s.Parsed(), 3);
  EXPECT_EQ(s.WsTail(), " ");
}

// The array has no zero byte at its end, so the scan has to stop by the array's length, right
// after the 7.
TEST(Scanner, ParseBytesScansTheSameAsParseString) {
  auto t = Tokenizer::New();
  const std::byte bytes[] = {std::byte{'a'}, std::byte{' '}, std::byte{'7'}};
  Stream s = t->ParseBytes(bytes);
  ASSERT_EQ(s.Len(), 2);
  EXPECT_EQ(s.Current()->key, TokenKeyword);
  EXPECT_EQ(s.Current()->next->key, TokenInteger);
}

// last starts as null, so the first token must have no predecessor, and each later one must point
// back to the token just visited. After five tokens next must be null.
TEST(Scanner, ChainLinksBothWays) {
  auto t = Tokenizer::New();
  Stream s = t->ParseString("a b c d e");
  const Token* token = s.Head();
  const Token* last = nullptr;
  for (std::int64_t id = 0; id < 5; ++id) {
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->id, id);
    EXPECT_EQ(token->prev, last);
    last = token;
    token = token->next;
  }
  EXPECT_EQ(token, nullptr);
}

// No time is measured: a scan of quadratic cost would need about 2^40 steps on these inputs of
// 2^20 bytes and show up as a test that hardly ends. The bars give one token per byte, because no
// longer bar word is defined, and the letters give one token for the whole input, so both many
// tokens and one very long token are covered.
TEST(Scanner, LongInputsScanWithoutStackOrQuadraticCost) {
  auto t = Tokenizer::New();
  t->DefineTokens(1, {"|"});
  const std::string pipes(1 << 20, '|');
  Stream s = t->ParseString(pipes);
  EXPECT_EQ(s.Len(), 1 << 20);
  const std::string word(1 << 20, 'a');
  Stream w = t->ParseString(word);
  EXPECT_EQ(w.Len(), 1);
  EXPECT_EQ(w.Current()->value.size(), word.size());
}

}  // namespace
}  // namespace pipette::tokenizer
