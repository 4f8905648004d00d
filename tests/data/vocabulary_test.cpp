// The command vocabulary: every word scans as its key, longest first, and pipe texts split into
// the tokens the evaluator expects.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pipette/data/internal/command_table.hpp"
#include "pipette/data/vocabulary.hpp"

namespace pipette::data {
namespace {

using tokenizer::TokenInteger;
using tokenizer::TokenKeyword;
using tokenizer::TokenString;
using tokenizer::TokenUnknown;

// One token reduced to what the tests compare. Both members must match, so the right key with the
// wrong stretch of text still fails.
struct Scanned {
  TokenKey key;
  std::string value;
  bool operator==(const Scanned&) const = default;
  // gtest uses this to print keys and texts when a comparison of token vectors fails.
  friend std::ostream& operator<<(std::ostream& os, const Scanned& s) {
    return os << "{" << s.key << ", " << s.value << "}";
  }
};

// Runs a fresh tokenizer over the text and walks its stream to the end. The texts are copied into
// strings because the tokenizer and the stream are local and end with the call.
std::vector<Scanned> scan(std::string_view text) {
  auto t = initTokenizer();
  tokenizer::Stream s = t->ParseString(text);
  std::vector<Scanned> out;
  for (; s.IsValid(); s.GoNext())
    out.push_back({s.Current()->key, std::string(s.Current()->value)});
  return out;
}

// Every key from 1 to the last built-in one has one group of words, but 3: the quoted string has
// a key and no words.
TEST(Vocabulary, KeysRunFromOneWithoutGapsAndOnlyTheQuoteHasNoWords) {
  std::map<TokenKey, int> groupsOfKey;
  for (const CommandGroup& g : commandGroups()) {
    EXPECT_FALSE(g.words.empty()) << g.name;
    ++groupsOfKey[g.key];
  }
  ASSERT_FALSE(groupsOfKey.empty());
  EXPECT_EQ(groupsOfKey.rbegin()->first, kLastBuiltinKey);
  EXPECT_EQ(groupsOfKey.begin()->first, PipeSymbol);
  for (TokenKey k = 1; k <= kLastBuiltinKey; ++k) {
    EXPECT_EQ(groupsOfKey[k], k == PipeQuote ? 0 : 1) << k;
  }
}

// initTokenizer defines the groups in this order, which decides the word that wins where two
// groups would define one word. Commands added later are defined after these.
TEST(Vocabulary, GroupsAreDefinedInTheirFixedOrder) {
  // clang-format off
  const std::vector<TokenKey> fixed = {
      PipeSymbol, PipeCmdDelimiter, PipeCmdStatic, PipeCmdIndex, PipeReflectionIsNil, PipeCmdNop,
      PipeCmdEquals, PipeCmdEmpty, PipeCmdNot, PipeCmdToInteger, PipeCmdToString, PipeCmdToFloat,
      PipeCmdToBoolean, PipeCmdToNumber, PipeCmdToJSON, PipeCmdFromJSON, PipeCmdToUpper,
      PipeCmdToLower, PipeCmdChar, PipeCmdFloor, PipeCmdCeil, PipeCmdRound, PipeCmdAdd,
      PipeCmdSubtract, PipeCmdMultiply, PipeCmdDivide, PipeCmdModulo, PipeCmdUrlEncode,
      PipeCmdUrlDecode, PipeCmdRawUrlEncode, PipeCmdUCFirst, PipeCmdUCWords, PipeCmdLength,
      PipeCmdBase64Encode, PipeCmdBase64Decode, PipeCmdHTMLSpecialChars, PipeCmdHTMLEntityEncode,
      PipeCmdHTMLEntityDecode, PipeCmdPlaintext, PipeCmdTrim, PipeCmdMD5, PipeCmdSHA1,
      PipeCmdSHA256, PipeCmdStringPad, PipeCmdStringRepeat, PipeCmdReverse, PipeCmdSubstring,
      PipeCmdWordwrap, PipeCmdPrefix, PipeCmdSuffix, PipeCmdSplit, PipeCmdReplace, PipeCmdJoin};
  // clang-format on
  std::vector<TokenKey> defined;
  for (const CommandGroup& g : commandGroups()) defined.push_back(g.key);
  ASSERT_GE(defined.size(), fixed.size());
  defined.resize(fixed.size());
  EXPECT_EQ(defined, fixed);
}

// A word listed in two groups fails under one of them, since its scan yields a single key.
TEST(Vocabulary, EveryWordScansAsItsOwnKey) {
  for (const CommandGroup& g : commandGroups()) {
    for (std::string_view word : g.words) {
      const auto tokens = scan(word);
      // A word that a shorter one cuts in two gives two tokens, as tolowercase does in the table
      // below. Stopping here also keeps tokens[0] from being read when there is none.
      ASSERT_EQ(tokens.size(), 1u) << word;
      EXPECT_EQ(tokens[0].key, g.key) << word;
    }
  }
}

TEST(Vocabulary, ConfigurationFlags) {
  auto t = initTokenizer();
  EXPECT_EQ(t->Flags(), 10);
  // An ASSERT, because the lines below index the first quote.
  ASSERT_EQ(t->Quotes().size(), 1u);
  EXPECT_EQ(t->Quotes()[0]->Key, PipeQuote);
  EXPECT_EQ(t->Quotes()[0]->EscapeSymbol, '\\');
  EXPECT_TRUE(t->Quotes()[0]->SpecSymbols.empty());
}

struct PipeCase {
  // A view is enough: the rows are built from string literals, which outlive the tests.
  std::string_view text;
  std::vector<Scanned> tokens;
  // Names a failing row by its pipe text; without it gtest would dump the bytes of the struct.
  friend void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.text; }
};

class PipeTexts : public ::testing::TestWithParam<PipeCase> {};

TEST_P(PipeTexts, Scan) {
  // Vectors compare by length and then token by token, so a missing or extra token fails too.
  EXPECT_EQ(scan(GetParam().text), GetParam().tokens);
}

// Values are the text as scanned, not one name per command: strtolower and tolower share
// PipeCmdToLower, dataset and index share PipeCmdIndex. Blanks between words yield no token, so
// the first row has 13, and a quoted string keeps its quotes.
INSTANTIATE_TEST_SUITE_P(
    Table, PipeTexts,
    ::testing::Values(
        PipeCase{"static:AtEst | strtolower | strtoupper | prefix:b | md5",
                 {{PipeCmdStatic, "static"},
                  {PipeCmdDelimiter, ":"},
                  {TokenKeyword, "AtEst"},
                  {PipeSymbol, "|"},
                  {PipeCmdToLower, "strtolower"},
                  {PipeSymbol, "|"},
                  {PipeCmdToUpper, "strtoupper"},
                  {PipeSymbol, "|"},
                  {PipeCmdPrefix, "prefix"},
                  {PipeCmdDelimiter, ":"},
                  {TokenKeyword, "b"},
                  {PipeSymbol, "|"},
                  {PipeCmdMD5, "md5"}}},
        // Longer words win over the shorter ones they begin with.
        PipeCase{"jsondecode substring rounddown base64decode",
                 {{PipeCmdFromJSON, "jsondecode"},
                  {PipeCmdSubstring, "substring"},
                  {PipeCmdFloor, "rounddown"},
                  {PipeCmdBase64Decode, "base64decode"}}},
        // Text that begins with a command word is split after it; inside a keyword it is not.
        PipeCase{"tolowercase", {{PipeCmdToLower, "tolower"}, {TokenKeyword, "case"}}},
        PipeCase{"toupperx", {{PipeCmdToUpper, "toupper"}, {TokenKeyword, "x"}}},
        PipeCase{"xtoupper", {{TokenKeyword, "xtoupper"}}},
        PipeCase{"index:address",
                 {{PipeCmdIndex, "index"},
                  {PipeCmdDelimiter, ":"},
                  {PipeCmdAdd, "add"},
                  {TokenKeyword, "ress"}}},
        PipeCase{"md5x", {{PipeCmdMD5, "md5"}, {TokenKeyword, "x"}}},
        // No word matches urldecode in full.
        PipeCase{"urldecode", {{TokenKeyword, "urldecode"}}},
        // Words are case-sensitive.
        PipeCase{"Static TOUPPER", {{TokenKeyword, "Static"}, {TokenKeyword, "TOUPPER"}}},
        // Numbers carry no sign; symbols are command words.
        PipeCase{"-5 +5 ? !",
                 {{PipeCmdSubtract, "-"},
                  {TokenInteger, "5"},
                  {PipeCmdAdd, "+"},
                  {TokenInteger, "5"},
                  {PipeCmdEquals, "?"},
                  {PipeCmdNot, "!"}}},
        PipeCase{"a,b", {{TokenKeyword, "a"}, {TokenUnknown, ","}, {TokenKeyword, "b"}}},
        PipeCase{"a_b2 _x 2x 1_000",
                 {{TokenKeyword, "a_b2"},
                  {TokenKeyword, "_x"},
                  {TokenInteger, "2"},
                  {TokenKeyword, "x"},
                  {TokenInteger, "1"},
                  {TokenKeyword, "_000"}}},
        // Inside quotes, bars, colons and command words are text.
        PipeCase{
            R"(suffix:"a | b:md5")",
            {{PipeCmdSuffix, "suffix"}, {PipeCmdDelimiter, ":"}, {TokenString, R"("a | b:md5")"}}},
        PipeCase{"dataset:name",
                 {{PipeCmdIndex, "dataset"}, {PipeCmdDelimiter, ":"}, {TokenKeyword, "name"}}}));

}  // namespace
}  // namespace pipette::data
