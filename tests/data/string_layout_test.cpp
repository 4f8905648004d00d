// The string commands split, replace, strpad, strrepeat, substr and wordwrap through the pipe:
// their results, their errors, their readings of numbers, and results too large to build.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pipette/data/limits.hpp"
#include "tests/data/pipe_helpers.hpp"

namespace pipette::data {
namespace {

using testing::PipeCase;
using testing::run;

// For rows whose result can be told from its printed text. Lists with empty pieces and values with
// control bytes have fixtures of their own below.
class StringLayout : public ::testing::TestWithParam<PipeCase> {};

TEST_P(StringLayout, Evaluates) {
  EXPECT_EQ(run(GetParam().pipe), GetParam().expected);
}

// split gives a list of strings; the rows compare the list itself, so that empty pieces show.
struct SplitCase {
  // The value comes in through the dataset, so a row can hold bytes such as 0xFF 0xC3 without
  // passing them through the pipe's quoting.
  std::string value;
  // Refers to the literal in the row and owns nothing.
  std::string_view commands;
  // The pieces in order; an empty list and a list of one empty string are different expectations.
  Strings expected;
  friend void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.value) << " | " << c.commands;
  }
};

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, GivesTheListOfPieces) {
  const SplitCase& c = GetParam();
  // The transformer is used directly instead of run(), because the test needs the list and not its
  // printed form.
  Transformer t = NewTransformer(AnyMap{{"v", c.value}});
  const Result r = t.Transform("index:v | " + std::string(c.commands));
  // Stops a failed row here, with its message, before value() is read.
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r.value().kind(), Kind::Strings);
  EXPECT_EQ(r.value().asStrings(), c.expected);
}

// Matches are taken from the left and do not overlap, so "aaa" at "aa" gives an empty piece and
// "a". Separators at an end leave an empty piece there. An empty value still gives one piece, the
// empty string. An unquoted 12 separates as the text "12", and further arguments are ignored.
INSTANTIATE_TEST_SUITE_P(AtSeparator, Split,
                         ::testing::Values(SplitCase{"a,b,,c", R"(split:",")", {"a", "b", "", "c"}},
                                           SplitCase{",a,", R"(split:",")", {"", "a", ""}},
                                           SplitCase{"abc", R"(split:",")", {"abc"}},
                                           SplitCase{"", R"(split:",")", {""}},
                                           SplitCase{"aaa", R"(split:"aa")", {"", "a"}},
                                           SplitCase{"x::y::", R"(split:"::")", {"x", "y", ""}},
                                           SplitCase{"a1b12c", "split:12", {"a1b", "c"}},
                                           SplitCase{"a b", R"(split:" ":ignored)", {"a", "b"}}));

// An empty separator cuts between characters, not bytes. Here an empty value gives no pieces at
// all, unlike with a separator that has text.
INSTANTIATE_TEST_SUITE_P(IntoCharacters, Split,
                         ::testing::Values(SplitCase{"abc", R"(split:"")", {"a", "b", "c"}},
                                           SplitCase{"", R"(split:"")", {}},
                                           SplitCase{"añ😀", R"(split:"")", {"a", "ñ", "😀"}},
                                           // An invalid byte is a piece of its own, as it is.
                                           SplitCase{
                                               "a\xFF\xC3", R"(split:"")", {"a", "\xFF", "\xC3"}}));

// The second row shows how a list of strings prints: [a b], with blanks between the pieces.
INSTANTIATE_TEST_SUITE_P(
    SplitErrors, StringLayout,
    ::testing::Values(PipeCase{"static:abc | split", "error: missing argument for split command"},
                      PipeCase{R"(static:"a,b" | split:",")", "strings [a b]"}));

// The search runs once from left to right and does not look at text it has inserted: aaa with aa
// for b gives "ba", and replacing a by aa ends after the two original letters. An empty search
// text matches before each character and at the end, so "abc" gets four dashes and an empty value
// one. Numbers are taken as text. Both arguments are needed, but either may be empty.
INSTANTIATE_TEST_SUITE_P(
    Replace, StringLayout,
    ::testing::Values(
        PipeCase{R"(static:aaa | replace:aa:b)", "string ba"},
        PipeCase{R"(static:abc | replace:"":"-")", "string -a-b-c-"},
        PipeCase{R"(static:"añ" | replace:"":"-")", "string -a-ñ-"},
        PipeCase{R"(static:"" | replace:"":"-")", "string -"},
        PipeCase{R"(static:hello | replace:l:"")", "string heo"},
        PipeCase{R"(static:aXa | replace:a:aa)", "string aaXaa"},
        PipeCase{R"(static:abc | replace:z:y)", "string abc"},
        PipeCase{R"(static:"a1" | replace:1:22)", "string a22"},
        PipeCase{R"(static:"a b a" | replace:"a ":"\"")", "string \"b a"},
        PipeCase{"static:abc | replace", "error: missing argument for replace command"},
        PipeCase{"static:abc | replace:a", "error: missing argument for replace command"}));

// The difference between the target and the length of the value is the number of copies of the
// padding, not of bytes: 6 minus 2 gives four copies of xy, so that result is ten bytes long. With
// both, the odd copy goes to the right: three copies split into one and two. A side that is not
// exactly left or both, such as LEFT, pads on the right. Empty padding leaves the value alone even
// at the largest length.
INSTANTIATE_TEST_SUITE_P(
    StringPad, StringLayout,
    ::testing::Values(PipeCase{"static:ab | strpad:5", "string ab   "},
                      PipeCase{R"(static:ab | strpad:5:"*")", "string ab***"},
                      PipeCase{R"(static:ab | strpad:5:"*":left)", "string ***ab"},
                      PipeCase{R"(static:ab | strpad:5:"*":both)", "string *ab**"},
                      PipeCase{R"(static:ab | stringpad:6:"*":both)", "string **ab**"},
                      PipeCase{R"(static:ab | strpad:6:xy:right)", "string abxyxyxyxy"},
                      PipeCase{R"(static:ab | strpad:5:"*":LEFT)", "string ab***"},
                      PipeCase{R"(static:ab | strpad:5:"*":Left)", "string ab***"},
                      PipeCase{R"(static:ab | strpad:4:"é":left)", "string ééab"},
                      PipeCase{R"(static:ab | strpad:5:"")", "string ab"},
                      PipeCase{"static:ab | strpad:1", "string ab"},
                      PipeCase{"static:ab | strpad:2", "string ab"},
                      PipeCase{R"(static:"" | strpad:0)", "string "},
                      PipeCase{R"(static:"" | strpad:3:"-")", "string ---"},
                      // A quoted length reads as 0, a float is truncated.
                      PipeCase{R"(static:ab | strpad:"5")", "string ab"},
                      PipeCase{R"(static:ab | strpad:4.9:"*")", "string ab**"},
                      PipeCase{"static:ab | strpad", "error: missing argument for pad command"},
                      // A float beyond the 64-bit range reads as the smallest 64-bit integer.
                      PipeCase{"static:ab | strpad:1e30",
                               "error: pad length must be greater than 0"},
                      PipeCase{"static:ab | strpad:9223372036854775807", "error: result too large"},
                      PipeCase{R"(static:ab | strpad:9223372036854775807:"")", "string ab"},
                      PipeCase{"static:ab | strpad:1073741825", "error: result too large"}));

// A count of 0 gives an empty string, and a quoted count reads as 0. An empty value stays empty at
// any valid count. Twice 536870913 is 1073741826 bytes, which is too large, and twice the largest
// 64-bit integer would overflow, so the size has to be checked without letting the product wrap.
// The count 1e30 reads as a negative number and gets its own error.
INSTANTIATE_TEST_SUITE_P(
    StringRepeat, StringLayout,
    ::testing::Values(
        PipeCase{"static:ab | strrepeat:3", "string ababab"},
        PipeCase{"static:abc | stringrepeat:7", "string abcabcabcabcabcabcabc"},
        PipeCase{"static:ab | strrepeat:1", "string ab"},
        PipeCase{"static:ab | strrepeat:0", "string "},
        PipeCase{R"(static:ab | strrepeat:"3")", "string "},
        PipeCase{R"(static:"" | strrepeat:5)", "string "},
        PipeCase{R"(static:"" | strrepeat:9223372036854775807)", "string "},
        PipeCase{"static:ab | strrepeat", "error: missing argument for repeat command"},
        PipeCase{"static:ab | strrepeat:1e30", "error: repeat count must not be negative"},
        PipeCase{"static:ab | strrepeat:536870913", "error: result too large"},
        PipeCase{"static:ab | strrepeat:9223372036854775807", "error: result too large"}));

// Long enough to show the doubling copies land every repetition in place.
TEST(StringRepeat, ManyRepetitionsOfAShortValue) {
  // The expected text is built by plain appending, independent of how the command copies: 1000
  // times three bytes.
  const std::string expected = [] {
    std::string s;
    for (int i = 0; i < 1000; ++i) s += "xyz";
    return s;
  }();
  EXPECT_EQ(run("static:xyz | strrepeat:1000"), "string " + expected);
}

// The arguments are a start and a length, both in bytes: 1:3 takes "ell", and 1:1 on "añb" cuts ñ
// and returns its first byte alone. A start at or past the end gives an empty string, not an
// error. Floats are truncated, so 1.9 is 1. A quoted number reads as 0, which as a start keeps the
// whole value and as a length leaves nothing.
INSTANTIATE_TEST_SUITE_P(
    Substring, StringLayout,
    ::testing::Values(
        PipeCase{"static:Hello | substr:1", "string ello"},
        PipeCase{"static:Hello | substr:1:3", "string ell"},
        PipeCase{"static:Hello | substring:0:99", "string Hello"},
        PipeCase{"static:Hello | substr:4:1", "string o"},
        PipeCase{"static:Hello | substr:5", "string "},
        PipeCase{"static:Hello | substr:6", "string "},
        PipeCase{"static:Hello | substr:6:2", "string "},
        PipeCase{"static:Hello | substr:2:0", "string "},
        PipeCase{"static:Hello | substr:1.9", "string ello"},
        PipeCase{R"(static:Hello | substr:"3")", "string Hello"},
        PipeCase{R"(static:Hello | substr:1:"3")", "string "},
        PipeCase{R"(static:"añb" | substr:1:1)", "string \xC3"},
        // Start plus length saturates; a start beyond the 64-bit range reads as negative and
        // counts as 0; a length beyond it leaves an end before the start.
        PipeCase{"static:Hello | substr:1:9223372036854775807", "string ello"},
        PipeCase{"static:Hello | substr:9223372036854775807:9223372036854775807", "string "},
        PipeCase{"static:Hello | substr:1e30", "string Hello"},
        PipeCase{"static:Hello | substr:1e30:2", "string He"},
        PipeCase{"static:Hello | substr:1:1e30", "string "},
        PipeCase{"static:Hello | substr", "error: missing argument for substring command"}));

// A break replaces the white space where the line is cut: at width 10 "The quick" takes nine
// characters and "brown" no longer fits. With an empty break the words therefore run together. A
// word longer than the width is not cut but stands on a line of its own, as "defghij" does at
// width 5. Widths 0 and 1 leave the text as it is.
INSTANTIATE_TEST_SUITE_P(
    Wordwrap, StringLayout,
    ::testing::Values(
        PipeCase{R"(static:"The quick brown fox" | wordwrap:10)", "string The quick\nbrown fox"},
        PipeCase{R"(static:"The quick brown fox" | wordwrap:10:"<br>")",
                 "string The quick<br>brown fox"},
        PipeCase{R"(static:"The quick brown fox" | wordwrap:0)", "string The quick brown fox"},
        PipeCase{R"(static:"The quick brown fox" | wordwrap:1)", "string The quick brown fox"},
        PipeCase{R"(static:"abc defghij" | wordwrap:5)", "string abc\ndefghij"},
        PipeCase{R"(static:"abcdefgh ij" | wordwrap:5)", "string abcdefgh\nij"},
        PipeCase{R"(static:"hello world" | wordwrap:6)", "string hello\nworld"},
        PipeCase{R"(static:"héllo wörld" | wordwrap:6)", "string héllo\nwörld"},
        // A quoted width reads as 0, a width beyond the 64-bit range as one beyond any line.
        PipeCase{R"(static:"hello world" | wordwrap:"6")", "string hello world"},
        PipeCase{R"(static:"hello world" | wordwrap:1e30)", "string hello world"},
        PipeCase{R"(static:"hello world" | wordwrap:6:"")", "string helloworld"},
        PipeCase{"static:abc | wordwrap", "error: missing arguments for wordwrap command"}));

// Values with line feeds, tabs and white space at line ends, handed in through the dataset.
struct WrapCase {
  // Owned bytes, put into the dataset as v, so line feeds and tabs arrive as they are.
  std::string value;
  std::string_view commands;
  std::string expected;
  // Escaping matters for these rows: a line feed shows as \n and does not break up the printed
  // row.
  friend void PrintTo(const WrapCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.value) << " | " << c.commands;
  }
};

class WordwrapOnBytes : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WordwrapOnBytes, Evaluates) {
  const WrapCase& c = GetParam();
  EXPECT_EQ(run("index:v | " + std::string(c.commands), AnyMap{{"v", c.value}}), c.expected);
}

// Existing lines are handled one by one. A line that fits keeps its white space: "ab  " is four
// wide and unchanged at width 4, but at width 3 it is wrapped and loses its end. White space
// before a word that is moved on gives way to the break, so "  next" leaves an empty line. A tab
// is a place to break like a space. Invalid bytes become U+FFFD even in a line that fits.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, WordwrapOnBytes,
    ::testing::Values(WrapCase{"ab   \ncd", "wordwrap:3", "string ab\ncd"},
                      WrapCase{"ab   \ncd", "wordwrap:10", "string ab   \ncd"},
                      WrapCase{"ab  ", "wordwrap:3", "string ab"},
                      WrapCase{"ab  ", "wordwrap:4", "string ab  "},
                      WrapCase{"word  \n  next", "wordwrap:4", "string word\n\nnext"},
                      WrapCase{"a\tb", "wordwrap:2", "string a\nb"},
                      WrapCase{"a\xFF", "wordwrap:9", "string a\xEF\xBF\xBD"}));

// Refusing a result too large before building it: the cheap bound is passed, and then only
// the exact length decides.
TEST(Wordwrap, RefusesAResultTooLargeAndOnlyThat) {
  // 2^19 words of one letter and one space make a value of 2^20 bytes.
  std::string words;
  for (int i = 0; i < (1 << 19); ++i) words += "a ";
  // The 2^19 - 1 breaks of this length alone come to 1101002700 bytes.
  const std::string br(2100, '-');
  Transformer t = NewTransformer(AnyMap{{"v", words}});
  // Width 2 breaks before every word but the first: 2^19 - 1 breaks of 2100 bytes.
  const Result refused = t.Transform("index:v | wordwrap:2:\"" + br + "\"");
  EXPECT_EQ(refused.message(), "result too large");
  // The same value and break, but the width exceeds the 1048576 characters of the text, so no
  // break is needed and the value returns whole, with its last space. Refusing by a worst-case
  // estimate alone would fail here.
  const Result kept = t.Transform("index:v | wordwrap:5000000:\"" + br + "\"");
  ASSERT_TRUE(kept.ok()) << kept.message();
  EXPECT_EQ(kept.value().asString(), words);
}

TEST(Replace, RefusesAResultTooLarge) {
  // 2^20 letters times 1100 bytes is 1153433600 bytes, with the value itself well within the
  // limit.
  const std::string value(std::size_t{1} << 20, 'a');
  const std::string replacement(1100, 'x');
  Transformer t = NewTransformer(AnyMap{{"v", value}});
  // An empty search text inserts 2^20 + 1 times and keeps the letters, so this size is counted
  // differently from that of the replacement in the next check.
  EXPECT_EQ(t.Transform("index:v | replace:\"\":\"" + replacement + "\"").message(),
            "result too large");
  EXPECT_EQ(t.Transform("index:v | replace:a:\"" + replacement + "\"").message(),
            "result too large");
  // The same transformer still works after two refusals, and a long value is no obstacle by
  // itself: each pair becomes one b, which halves the length to 2^19.
  const Result shrunk = t.Transform("index:v | replace:aa:b");
  ASSERT_TRUE(shrunk.ok());
  EXPECT_EQ(shrunk.value().asString(), std::string(std::size_t{1} << 19, 'b'));
}

// A list of one string per character takes a string object per character, so a long value
// split into characters is refused rather than exhausting memory.
TEST(SplitLimit, RefusesAListTooLarge) {
  // The division rounds down, so adding one gives the smallest number of pieces whose string
  // objects exceed the limit, whatever size std::string has in the library in use.
  const std::size_t characters = kMaxResultSize / sizeof(std::string) + 1;
  Transformer t = NewTransformer(AnyMap{{"v", std::string(characters, 'a')}});
  EXPECT_EQ(t.Transform(R"(index:v | split:"")").message(), "result too large");
  // The same value with a separator it does not contain gives a single piece, so the refusal above
  // depends on the number of pieces and not on the length of the value.
  const Result one = t.Transform(R"(index:v | split:",")");
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one.value().asStrings().size(), 1u);
}

}  // namespace
}  // namespace pipette::data
