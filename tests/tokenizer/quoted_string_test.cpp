// Quoted strings: scanning, escapes, injects and the unescaped reading.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "pipette/tokenizer/string_settings.hpp"
#include "scan_helpers.hpp"

namespace pipette::tokenizer {
namespace {

using testing::scanAll;
using testing::Scanned;
using Tokens = std::vector<Scanned>;

// The first two keys tell a whole string from a piece of one cut by injects; K also marks a plain
// word, since these tests define no key for words such as x.
constexpr TokenKey S = TokenString;
constexpr TokenKey Fr = TokenStringFragment;
constexpr TokenKey K = TokenKeyword;

// The pipe language's kind: " at both ends, backslash as escape byte, no table, no injects.
std::unique_ptr<Tokenizer> pipeQuotes() {
  auto t = Tokenizer::New();
  t->DefineTokens(1, {"|"});
  t->DefineStringToken(3, "\"", "\"").SetEscapeSymbol(BackSlash);
  return t;
}

// The expected tokens cover the whole scan, but firstUnescaped only its first token. PrintTo makes
// a failing case show its text.
struct QuoteCase {
  std::string_view text;
  Tokens tokens;
  std::string_view firstUnescaped;
  friend void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.text; }
};

class PipeQuotes : public ::testing::TestWithParam<QuoteCase> {};

// scanAll closes its own stream, so the unescaped reading needs a second scan, which stands on the
// first token from the start.
TEST_P(PipeQuotes, ScanAndUnescape) {
  const QuoteCase& c = GetParam();
  auto t = pipeQuotes();
  EXPECT_EQ(scanAll(*t, c.text), c.tokens) << c.text;
  Stream s = t->ParseString(c.text);
  ASSERT_TRUE(s.IsValid());
  // The same reading is taken in both its forms, which must agree.
  EXPECT_EQ(s.Current()->ValueUnescaped().view(), c.firstUnescaped) << c.text;
  EXPECT_EQ(s.Current()->ValueUnescapedString(), c.firstUnescaped) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PipeQuotes,
    ::testing::Values(
        QuoteCase{R"("abc")", {{S, R"("abc")"}}, "abc"}, QuoteCase{R"("")", {{S, R"("")"}}, ""},
        QuoteCase{R"(")", {{S, R"(")"}}, ""},             // a lone quote: nothing inside
        QuoteCase{R"("a|b")", {{S, R"("a|b")"}}, "a|b"},  // the bar is text
        QuoteCase{R"("a\"b")", {{S, R"("a\"b")"}}, "a\"b"},
        QuoteCase{R"("a\\b")", {{S, R"("a\\b")"}}, "a\\b"},
        QuoteCase{R"("a\qb")", {{S, R"("a\qb")"}}, "aqb"},  // unknown pair: its second byte
        QuoteCase{R"("abc)", {{S, R"("abc)"}}, "abc"},      // runs to the end of the input
        QuoteCase{R"("ab\")", {{S, R"("ab\")"}}, "ab\\"},   // open; the end test takes the quote
        QuoteCase{R"("ab\)", {{S, R"("ab\)"}}, "ab\\"},     // escape left last is kept
        QuoteCase{R"("a b" | x)", {{S, R"("a b")"}, {1, "|"}, {K, "x"}}, "a b"},
        QuoteCase{R"("x"y)", {{S, R"("x")"}, {K, "y"}}, "x"}));

TEST(QuotedStrings, StringsCountTheirLineFeeds) {
  auto t = pipeQuotes();
  Stream s = t->ParseString("\"a\nb\" c");
  ASSERT_EQ(s.Len(), 2);
  EXPECT_EQ(s.Head()->line, 1);
  EXPECT_EQ(s.Head()->next->line, 2);
}

// The length 9 is given because a plain C string would stop at the zero byte: the text would then
// be just an open string, and the test would pass without the scan ever meeting the zero.
TEST(QuotedStrings, AZeroByteEndsAStringAndTheScan) {
  auto t = pipeQuotes();
  const std::string text("\"ab\0cd\" x", 9);
  Stream s = t->ParseString(text);
  ASSERT_EQ(s.Len(), 1);
  EXPECT_EQ(s.Current()->value, "\"ab");
  // The three bytes before the zero: the opening quote, a and b.
  EXPECT_EQ(s.Parsed(), 3);
}

// With a table a pair can stand for another byte: backslash and n read as a line feed, where the
// kind without a table would give the letter n. A backslash left last is kept here too.
TEST(QuotedStrings, DefaultEscapesMapTheirPairs) {
  auto t = Tokenizer::New();
  t->DefineStringToken(3, "\"", "\"").SetEscapeSymbol(BackSlash).SpecSymbols =
      DefaultStringEscapes();
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"("a\nb")", "a\nb"}, {R"("a\\b")", "a\\b"}, {R"("x\t")", "x\t"},
      {R"("\r")", "\r"},     {R"("ab\")", "ab\\"},  {R"("\"q")", "\"q"}};
  for (const auto& [text, unescaped] : cases) {
    Stream s = t->ParseString(text);
    ASSERT_TRUE(s.IsValid()) << text;
    EXPECT_EQ(s.Current()->ValueUnescaped().view(), unescaped) << text;
  }
}

// The string closes at the quote right after the backslash, so the b behind it is a word of its
// own.
TEST(QuotedStrings, WithoutEscapeByteABackslashEndsNothing) {
  auto t = Tokenizer::New();
  t->DefineStringToken(3, "'", "'");
  EXPECT_EQ(scanAll(*t, R"('a\' b)"), (Tokens{{S, R"('a\')"}, {K, "b"}}));
}

// Both openers fit the text <<a>b>>; the kind defined first, key 3, takes it. Its end is two bytes
// long, so the single > after a is text. If < were defined first, it would be tried before <<.
TEST(QuotedStrings, MultiByteDelimitersAndKindsInDefinitionOrder) {
  auto t = Tokenizer::New();
  t->DefineStringToken(3, "<<", ">>");
  t->DefineStringToken(4, "<", ">");
  t->DefineStringToken(5, "", "x");                         // never used
  t->DefineStringToken(6, "'", "'").SetEscapeSymbol('\\');  // beyond the kinds kept in place
  EXPECT_EQ(scanAll(*t, "<<a>b>> <c> 'd\\'e'"),
            (Tokens{{S, "<<a>b>>"}, {S, "<c>"}, {S, "'d\\'e'"}}));
  Stream s = t->ParseString("<<a>b>>");
  // The token's key is TokenString for every kind, so the kind that matched is told by its
  // settings.
  EXPECT_EQ(s.Current()->string->Key, 3);
  EXPECT_EQ(s.Current()->ValueUnescaped().view(), "a>b");
  // Four kinds were defined but three are listed: key 5 is left out, which puts key 6 at index 2.
  EXPECT_EQ(t->Quotes().size(), 3u);
  EXPECT_EQ(t->Quotes()[2]->Key, 6);
}

// Injects: `${` (key 10) opens one, `}` (key 11) closes it.
std::unique_ptr<Tokenizer> injecting() {
  // An inject names its opener and closer by token key, so both words are also defined as ordinary
  // tokens. The settings are reached through the reference that SetEscapeSymbol returns.
  auto t = Tokenizer::New();
  t->DefineTokens(10, {"${"}).DefineTokens(11, {"}"});
  t->DefineStringToken(3, "\"", "\"").SetEscapeSymbol(BackSlash).Injects.push_back({10, 11});
  return t;
}

// Whether each token of a scan is terminated: a string that found its end token, and every
// token that is no string.
std::vector<bool> terminatedOf(Tokenizer& t, std::string_view text) {
  std::vector<bool> flags;
  Stream s = t.ParseString(text);
  for (const Token* token = s.Head(); token != nullptr; token = token->next) {
    flags.push_back(token->terminated);
  }
  return flags;
}

// In the case with two backslashes the first escapes the second, so the quote behind them is free
// to close the string; with one backslash the quote itself is escaped and the string stays open.
TEST(QuotedStrings, TheScanSaysWhetherAStringFoundItsEnd) {
  auto t = pipeQuotes();
  const struct {
    std::string_view text;
    std::vector<bool> terminated;
  } cases[] = {
      {R"("abc" | x)", {true, true, true}},
      {R"("")", {true}},
      {R"(")", {false}},
      {R"("abc)", {false}},
      {R"("ab\")", {false}},  // the last quote is escaped
      {R"("ab\\")", {true}},
      {R"(x | "a)", {true, true, false}},
      {std::string_view("\"ab\0cd\"", 7), {false}},  // the zero byte ends the scan
  };
  for (const auto& c : cases) EXPECT_EQ(terminatedOf(*t, c.text), c.terminated) << c.text;
  // With injects: the last fragment says it for the whole string.
  auto cut = injecting();
  // The first fragment has no closing quote of its own and still counts as terminated; only the
  // last fragment differs between these two texts.
  EXPECT_EQ(terminatedOf(*cut, R"("ab${x}cd")"), (std::vector<bool>{true, true, true, true, true}));
  EXPECT_EQ(terminatedOf(*cut, R"("ab${x}cd)"), (std::vector<bool>{true, true, true, true, false}));
}

// The text inside an inject is scanned as ordinary tokens, and the string goes on after the closer
// as a new fragment.
TEST(QuotedStrings, InjectsCutAStringIntoFragments) {
  auto t = injecting();
  EXPECT_EQ(scanAll(*t, R"("ab${x}cd")"),
            (Tokens{{Fr, R"("ab)"}, {10, "${"}, {K, "x"}, {11, "}"}, {Fr, R"(cd")"}}));
  // Nothing stands between the closer and the end quote, so the last fragment is the quote alone.
  EXPECT_EQ(scanAll(*t, R"("ab${x}" y)"),
            (Tokens{{Fr, R"("ab)"}, {10, "${"}, {K, "x"}, {11, "}"}, {Fr, R"(")"}, {K, "y"}}));
  // The input ends inside the inject, and the string still gets its final fragment, an empty one.
  // A cut string therefore ends in a fragment even when its closer never comes.
  EXPECT_EQ(scanAll(*t, R"("ab${x)"), (Tokens{{Fr, R"("ab)"}, {10, "${"}, {K, "x"}, {Fr, ""}}));
  EXPECT_EQ(scanAll(*t, R"("\${x}")"), (Tokens{{S, R"("\${x}")"}}));  // escaped opener
}

// The first fragment loses only its opening quote and the last only its closing one; the tokens
// between them read as they are.
TEST(QuotedStrings, FragmentsReadWithoutTheirQuotes) {
  auto t = injecting();
  Stream s = t->ParseString(R"("ab${x}cd")");
  std::vector<std::string> unescaped;
  for (const Token* token = s.Head(); token != nullptr; token = token->next) {
    unescaped.push_back(token->ValueUnescapedString());
  }
  EXPECT_EQ(unescaped, (std::vector<std::string>{"ab", "${", "x", "}", "cd"}));
}

// The quote after the first opener starts a new string instead of ending the outer one. The first
// } then closes the inner inject, the next quote ends the inner string, and the second } returns
// to the outer string.
TEST(QuotedStrings, InjectsNestThroughStringsInside) {
  auto t = injecting();
  EXPECT_EQ(scanAll(*t, R"("a${"b${c}"}")"), (Tokens{{Fr, R"("a)"},
                                                     {10, "${"},
                                                     {Fr, R"("b)"},
                                                     {10, "${"},
                                                     {K, "c"},
                                                     {11, "}"},
                                                     {Fr, R"(")"},
                                                     {11, "}"},
                                                     {Fr, R"(")"}}));
}

// No word is defined under key 99, so } cannot close the inject and scans as unknown. The quote
// behind it then opens a new string, which runs to the end of the input, and the outer string adds
// its empty last fragment.
TEST(QuotedStrings, AnInjectWithoutClosingWordsRunsToTheEnd) {
  auto t = Tokenizer::New();
  t->DefineTokens(10, {"${"});
  t->DefineStringToken(3, "\"", "\"").Injects.push_back({10, 99});
  EXPECT_EQ(
      scanAll(*t, R"("a${b}" c)"),
      (Tokens{{Fr, R"("a)"}, {10, "${"}, {K, "b"}, {TokenUnknown, "}"}, {S, R"(" c)"}, {Fr, ""}}));
}

// A scan that called itself once per level would need 100000 nested calls here.
TEST(QuotedStrings, DeepNestingScansWithoutExhaustingTheStack) {
  auto t = injecting();
  std::string text;
  constexpr int kDepth = 100000;
  for (int i = 0; i < kDepth; ++i) text += "\"${";
  Stream s = t->ParseString(text);
  // Each level: a fragment and the opener; the innermost nested scan ends with the input and
  // every level then emits its empty final fragment.
  EXPECT_EQ(s.Len(), 3 * kDepth);
  // Each level is three bytes, so the whole 300000 bytes must be consumed, although no string or
  // inject is ever closed.
  EXPECT_EQ(s.Parsed(), static_cast<std::int64_t>(text.size()));
}

}  // namespace
}  // namespace pipette::tokenizer
