// The string commands of case, affixes, reversal, length and tests, through the pipe, and the
// Unicode functions behind them: simple case mapping, the ASCII fast path, invalid bytes read as
// U+FFFD, word starts, and the White_Space set.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "pipette/base/utf8.hpp"
#include "pipette/data/text/unicode.hpp"
#include "tests/data/pipe_helpers.hpp"

namespace pipette::data {
namespace {

using testing::PipeCase;
using testing::run;

// U+FFFD in UTF-8, as an invalid byte comes out of a character-wise command.
constexpr std::string_view kFFFD = "\xEF\xBF\xBD";

// Three bytes per count, so `replacements(2)` is six bytes; a count of zero gives an empty string.
std::string replacements(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += kFFFD;
  return out;
}

// For rows whose value can be written inside the pipe itself, as an argument of `static`. Error
// rows go here too, since `run` gives failures as text.
class StringCase : public ::testing::TestWithParam<PipeCase> {};

// `run` renders the result as its type, a space and its text, or as "error: " and the message. A
// row therefore pins the type as well: "string 42" and "int 42" would differ.
TEST_P(StringCase, Evaluates) {
  EXPECT_EQ(run(GetParam().pipe), GetParam().expected);
}

// A value of any bytes, handed in through the dataset as `v`, and the commands after it.
struct ValueCase {
  // An owning string, because a row may hold a NUL: `std::string("a\0b", 3)` keeps all three
  // bytes, where a plain literal would end at the first one.
  std::string value;
  // A view, so a row must name text that outlives the test's registration, as the literals below
  // do.
  std::string_view commands;
  // Owning for the same reason as `value`: the NUL row expects ten bytes, seven for "string " and
  // three for the result.
  std::string expected;
  // GoogleTest finds this by argument-dependent lookup when it prints a parameter. `PrintToString`
  // escapes the value's unprintable bytes, so that a row of invalid UTF-8 stays readable in the
  // test output.
  friend void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.value) << " | " << c.commands;
  }
};

// For values that should not pass through the pipe's own text: invalid UTF-8, controls and NUL
// reach the command just as the row spells them.
class StringCaseOnBytes : public ::testing::TestWithParam<ValueCase> {};

TEST_P(StringCaseOnBytes, Evaluates) {
  const ValueCase& c = GetParam();
  // `index:v` fetches the value from the dataset and passes it to the commands. The view is turned
  // into a string first because a literal and a `string_view` have no `+` here.
  EXPECT_EQ(run("index:v | " + std::string(c.commands), AnyMap{{"v", c.value}}), c.expected);
}

// Mapping is one character to one character, so ß, ŉ and the ligature ﬀ, whose upper-case forms
// take several characters, stay. The byte length may still change: ɐ grows from two bytes to three
// and ⱥ shrinks from three to two. The marks @, ` and { sit directly beside the letter ranges in
// ASCII and catch a range that is one too wide.
INSTANTIATE_TEST_SUITE_P(
    ToUpper, StringCase,
    ::testing::Values(
        PipeCase{"static:AtEst | strtolower | strtoupper | prefix:b", "string bATEST"},
        PipeCase{R"(static:"straße" | toupper)", "string STRAßE"},
        PipeCase{R"(static:"grüße aus köln, 123!" | upper)", "string GRÜßE AUS KÖLN, 123!"},
        PipeCase{R"(static:"ǆ ı ς ɐ ⱥ" | toupper)", "string Ǆ I Σ Ɐ Ⱥ"},
        PipeCase{R"(static:"ﬀ ŉ" | toupper)", "string ﬀ ŉ"},
        PipeCase{R"(static:"ab-yz_{}@`" | toupper)", "string AB-YZ_{}@`"},
        PipeCase{R"(static:"" | toupper)", "string "}));

// No context is considered: the last Σ of ΣΑΣ becomes σ, not the word-final ς, and İ becomes a
// plain i. U+212A, three bytes long, becomes the one byte k. @ and [ are the ASCII neighbours of A
// and Z.
INSTANTIATE_TEST_SUITE_P(
    ToLower, StringCase,
    ::testing::Values(PipeCase{R"(static:"ÀÉÎ ABC" | tolower)", "string àéî abc"},
                      PipeCase{R"(static:"ẞ İ ΣΑΣ" | lower)", "string ß i σασ"},
                      PipeCase{"static:\"\u212A Ⱥ Ɐ\" | strtolower", "string k ⱥ ɐ"},
                      PipeCase{R"(static:"AZ[@" | tolower)", "string az[@"},
                      PipeCase{R"(static:"" | tolower)", "string "}));

// The literals are split after \xFF because a hex escape takes in every hex digit that follows,
// and b is one. A sequence cut short counts by its bytes: E2 82 gives two replacement characters,
// not one.
INSTANTIATE_TEST_SUITE_P(
    CaseMappingOfInvalidBytes, StringCaseOnBytes,
    ::testing::Values(ValueCase{"a\xFF"
                                "b",
                                "toupper", "string A" + std::string(kFFFD) + "B"},
                      ValueCase{"\xC3", "toupper", "string " + std::string(kFFFD)},
                      ValueCase{"X\xE2\x82", "tolower", "string x" + replacements(2)},
                      // An overlong form and a surrogate: one U+FFFD for each of their bytes.
                      ValueCase{"\xC0\xAF\xED\xA0\x80", "tolower", "string " + replacements(5)},
                      ValueCase{std::string("a\0b", 3), "toupper",
                                std::string("string A\0B", 10)}));

// Everything after the first character keeps its case, so hELLO becomes HELLO, not Hello. The
// digraph ǆ takes its upper-case form Ǆ rather than the title-case ǅ.
INSTANTIATE_TEST_SUITE_P(UCFirst, StringCase,
                         ::testing::Values(PipeCase{R"(static:"élan" | ucfirst)", "string Élan"},
                                           PipeCase{R"(static:"hello world" | ucfirst)",
                                                    "string Hello world"},
                                           PipeCase{R"(static:"hELLO" | ucfirst)", "string HELLO"},
                                           PipeCase{R"(static:"1abc" | ucfirst)", "string 1abc"},
                                           PipeCase{R"(static:"ßa" | ucfirst)", "string ßa"},
                                           PipeCase{R"(static:"ǆemal" | ucfirst)", "string Ǆemal"},
                                           PipeCase{R"(static:"" | ucfirst)", "string "}));

// The character right after a space is mapped, whatever it is: in "a (b) c" that is the
// parenthesis, which has no upper case, so the b behind it stays. Runs of spaces are kept, and the
// rest of a word is not lowered.
INSTANTIATE_TEST_SUITE_P(
    UCWords, StringCase,
    ::testing::Values(PipeCase{R"(static:"hello  wORLD" | ucwords)", "string Hello  WORLD"},
                      PipeCase{R"(static:"jean-luc picard" | ucwords)", "string Jean-luc Picard"},
                      PipeCase{R"(static:" x" | ucwords)", "string  X"},
                      PipeCase{R"(static:"élan über alles" | ucwords)", "string Élan Über Alles"},
                      PipeCase{R"(static:"a (b) c" | ucwords)", "string A (b) C"},
                      PipeCase{R"(static:"" | ucwords)", "string "}));

// Only U+0020 starts a word; invalid bytes become U+FFFD only at a word start.
INSTANTIATE_TEST_SUITE_P(
    MappingOnlyAtWordStarts, StringCaseOnBytes,
    ::testing::Values(ValueCase{"a\tb", "ucwords", "string A\tb"},
                      ValueCase{"a\nb c", "ucwords", "string A\nb C"},
                      ValueCase{"a\u00A0b\u3000c", "ucwords", "string A\u00A0b\u3000c"},
                      ValueCase{"a \xFF"
                                "b",
                                "ucwords", "string A " + std::string(kFFFD) + "b"},
                      ValueCase{"a\xFF b", "ucwords", "string A\xFF B"},
                      ValueCase{"\xFF"
                                "ab",
                                "ucfirst", "string " + std::string(kFFFD) + "ab"},
                      ValueCase{"ab\xFF", "ucfirst", "string Ab\xFF"}));

// Trimming stops at the first character from either end that is not white space. In "\x85x \xA0"
// the last byte is invalid, so it stays and shields the space before it. E2 80 is the beginning of
// U+2028 but not the whole of it, so it stays as well. U+200B and U+180E are invisible yet lack
// the White_Space property.
INSTANTIATE_TEST_SUITE_P(
    Trim, StringCaseOnBytes,
    ::testing::Values(
        ValueCase{"  a b  ", "trim", "string a b"}, ValueCase{" \t\n\v\f\r ", "trim", "string "},
        ValueCase{"\u00A0x\u00A0", "trim", "string x"},
        ValueCase{"\u3000\u2028\u0085x y\u1680\u205F\u202F\u2000\u200A\u2029", "trim",
                  "string x y"},
        ValueCase{"\u200Bx\u180E", "trim", "string \u200Bx\u180E"},
        // A lone continuation byte 0x85 or 0xA0 is an invalid byte, not U+0085 or U+00A0.
        ValueCase{"\x85x \xA0", "trim", "string \x85x \xA0"},
        ValueCase{" \xFFx\xC2 ", "trim", "string \xFFx\xC2"},
        ValueCase{" \xE2\x80 ", "trim", "string \xE2\x80"}, ValueCase{"", "trim", "string "}));

// Numeric arguments are added as they were spelled: 007 keeps its zeros and 1.50 its last digit,
// which a conversion to a number and back would lose. Arguments after the first are ignored, while
// a missing one is an error; an empty one is valid and changes nothing.
INSTANTIATE_TEST_SUITE_P(
    PrefixAndSuffix, StringCase,
    ::testing::Values(PipeCase{"static:X | prefix:b", "string bX"},
                      PipeCase{R"(static:X | suffix:"1 2")", "string X1 2"},
                      PipeCase{"static:X | prefix:007", "string 007X"},
                      PipeCase{"static:X | suffix:1.50", "string X1.50"},
                      PipeCase{R"(static:X | prefix:"say \"hi\" ")", "string say \"hi\" X"},
                      PipeCase{R"(static:X | suffix:"")", "string X"},
                      PipeCase{"static:X | prefix:a:b", "string aX"},
                      PipeCase{"static:X | prefix", "error: missing argument for prefix command"},
                      PipeCase{"static:X | suffix", "error: missing argument for suffix command"}));

// The unit is the code point: the two bytes of ñ stay in order, but a combining mark does not stay
// with its letter. In e, U+0301, x the accent stood on the e; reversed, it follows the x.
INSTANTIATE_TEST_SUITE_P(Reverse, StringCase,
                         ::testing::Values(PipeCase{"static:abc | reverse", "string cba"},
                                           PipeCase{R"(static:"añb" | strrev)", "string bña"},
                                           PipeCase{R"(static:"a😀é" | reverse)", "string é😀a"},
                                           PipeCase{"static:\"e\u0301x\" | reverse",
                                                    "string x\u0301e"},
                                           PipeCase{R"(static:"" | reverse)", "string "}));

// Read from the end: \xC3 lacks its second byte and becomes U+FFFD, then b, then \xFF as another
// U+FFFD, then a.
INSTANTIATE_TEST_SUITE_P(ReverseOfInvalidBytes, StringCaseOnBytes,
                         ::testing::Values(ValueCase{
                             "a\xFF"
                             "b\xC3",
                             "reverse",
                             "string " + std::string(kFFFD) + "b" + std::string(kFFFD) + "a"}));

// Length counts bytes, not characters: a, the two bytes of ñ and b make 4.
INSTANTIATE_TEST_SUITE_P(Length, StringCase,
                         ::testing::Values(PipeCase{R"(static:"añb" | length)", "int 4"},
                                           PipeCase{R"(static:"é" | len)", "int 2"},
                                           PipeCase{R"(static:"" | length)", "int 0"}));

// The first argument replaces true. The second replaces false when exactly two are given:
// `empty:yes:no` on "a" gives no, but a third argument brings back the plain false. An empty value
// gives its first argument however many follow. A single space is not empty, since nothing is
// trimmed.
INSTANTIATE_TEST_SUITE_P(Empty, StringCase,
                         ::testing::Values(PipeCase{R"(static:"" | empty)", "bool true"},
                                           PipeCase{R"(static:"" | empty:yes)", "string yes"},
                                           PipeCase{R"(static:"" | empty:yes:no)", "string yes"},
                                           PipeCase{R"(static:"" | empty:"q w":x:y)", "string q w"},
                                           PipeCase{"static:a | empty", "bool false"},
                                           PipeCase{"static:a | empty:yes", "bool false"},
                                           PipeCase{"static:a | empty:yes:no", "string no"},
                                           PipeCase{"static:a | empty:yes:no:maybe", "bool false"},
                                           PipeCase{R"(static:" " | empty)", "bool false"}));

// The first argument is compared, the second replaces true and the third replaces false. Unlike
// `empty`, further arguments do not disturb this: `eq:abc:hit:miss:more` on x still gives miss.
// The comparison is of exact text, so case and spaces count and an unquoted 007 equals the string
// "007". The error says equals even when the pipe says eq.
INSTANTIATE_TEST_SUITE_P(
    Equals, StringCase,
    ::testing::Values(PipeCase{"static:abc | eq:abc", "bool true"},
                      PipeCase{"static:ABC | eq:abc", "bool false"},
                      PipeCase{"static:abc | equals:abc:hit", "string hit"},
                      PipeCase{"static:abc | equal:abc:hit:miss", "string hit"},
                      PipeCase{"static:x | eq:abc:hit", "bool false"},
                      PipeCase{"static:x | eq:abc:hit:miss", "string miss"},
                      PipeCase{"static:x | eq:abc:hit:miss:more", "string miss"},
                      PipeCase{R"(static:"a \"b\"" | eq:"a \"b\"")", "bool true"},
                      PipeCase{R"(static:"007" | eq:007)", "bool true"},
                      PipeCase{R"(static:" abc" | eq:abc)", "bool false"},
                      PipeCase{R"(static:"" | eq:"")", "bool true"},
                      PipeCase{"static:abc | eq", "error: missing argument for equals command"}));

// `tostring` on a string leaves it a string: "42" does not turn into an int.
INSTANTIATE_TEST_SUITE_P(NopAndToString, StringCase,
                         ::testing::Values(PipeCase{R"(static:"a b" | nop)", "string a b"},
                                           PipeCase{R"(static:"42" | tostring)", "string 42"},
                                           PipeCase{R"(static:"" | str)", "string "}));

// These names are known commands that do not take a string, so the message names the value's type
// and text instead of calling the command unknown.
INSTANTIATE_TEST_SUITE_P(
    NotServed, StringCase,
    ::testing::Values(PipeCase{"static:abc | join",
                               "error: join is not a valid command for value of type string (abc)"},
                      PipeCase{
                          "static:abc | not",
                          "error: not is not a valid command for value of type string (abc)"}));

// Every ASCII byte alone: only the letters change, as the ASCII fast path promises.
TEST(CaseMapping, AsciiBytesChangeOnlyInTheLetters) {
  for (int b = 0; b < 0x80; ++b) {
    // The count of one matters for b = 0: it makes a string holding a NUL byte, where a C string
    // would be empty.
    const std::string byte(1, static_cast<char>(b));
    const bool lower = b >= 'a' && b <= 'z';
    const bool upper = b >= 'A' && b <= 'Z';
    // The two cases lie 32 apart in ASCII: 'a' is 97 and 'A' is 65. A byte outside a to z must
    // come back as it went in.
    EXPECT_EQ(toUpper(byte), std::string(1, static_cast<char>(lower ? b - 32 : b))) << b;
    EXPECT_EQ(toLower(byte), std::string(1, static_cast<char>(upper ? b + 32 : b))) << b;
  }
}

// Every byte from 0x80 alone begins no valid sequence.
TEST(CaseMapping, EveryLoneHighByteBecomesTheReplacementCharacter) {
  // 0x80 to 0xBF are continuation bytes with nothing before them; those above either lack the
  // bytes they call for or never occur in UTF-8.
  for (int b = 0x80; b < 0x100; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(toUpper(byte), kFFFD) << b;
    EXPECT_EQ(toLower(byte), kFFFD) << b;
  }
}

// ASCII runs inside non-ASCII text take the byte-wise paths, eight bytes or one at a time, and
// long text is mapped in chunks: the result must not depend on where runs and chunks begin.
TEST(CaseMapping, AsciiRunsAndChunksInsideLongTextMapLikeTheRest) {
  // Runs of 0 to 18 letters cover those shorter than eight bytes, of exactly eight and sixteen,
  // and with a remainder. A cycle of 19 rounds is 171 letters plus 38 bytes of ä, 209 in all;
  // being odd, it keeps shifting the runs against any power-of-two boundary.
  std::string text;
  std::string upper;
  for (int i = 0; i < 1000; ++i) {
    text += std::string(static_cast<std::size_t>(i % 19), 'q') + "ä";
    upper += std::string(static_cast<std::size_t>(i % 19), 'Q') + "Ä";
  }
  // The rounds make 10,958 bytes. The assertion guards the test's premise: if the text were
  // shortened, chunk boundaries might no longer fall inside it.
  ASSERT_GT(text.size(), 2 * 4096u);
  EXPECT_EQ(toUpper(text), upper);
  // The way back is exact because q and ä each pair with one upper-case letter; text with ς or ı
  // would not return.
  EXPECT_EQ(toLower(upper), text);
}

// Every invalid byte grows to three: the result outgrows the first guess of its size.
TEST(CaseMapping, LongInvalidTextGrowsThreefold) {
  // 10,000 bytes become 30,000.
  const std::string text(10000, '\xFF');
  EXPECT_EQ(toUpper(text), replacements(10000));
  // The leading letter puts an ASCII byte before the invalid run and shifts all the output by one
  // byte.
  EXPECT_EQ(toLower("a" + text), "a" + replacements(10000));
}

// The string functions look most characters up in tables of their own; they must map each
// character as the one-character functions do.
TEST(CaseMapping, StringsMapEachCharacterAsTheCharacterFunctions) {
  // ASCII has its own test above. The range runs through the first three planes, U+0080 to
  // U+2FFFF.
  for (char32_t c = 0x80; c < 0x30000; ++c) {
    // Surrogates have no valid UTF-8 form: a string would give U+FFFD for each of their bytes,
    // while the character functions return them unchanged, so the two sides could not agree.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string encoded;
    base::appendUtf8(encoded, c);
    std::string upper;
    base::appendUtf8(upper, simpleUpper(c));
    std::string lower;
    base::appendUtf8(lower, simpleLower(c));
    // ASSERT stops at the first mismatch; one wrong table could otherwise report thousands of
    // characters. The cast makes the stream print the code point as a hex number.
    ASSERT_EQ(toUpper(encoded), upper) << std::hex << static_cast<std::uint32_t>(c);
    ASSERT_EQ(toLower(encoded), lower) << std::hex << static_cast<std::uint32_t>(c);
  }
}

// A row gives the expected result in both directions; a character without a mapping lists itself.
struct CharCase {
  // A bare code point rather than text, so that rows can hold values no UTF-8 string can carry,
  // such as 0xD800 or 0x110000.
  char32_t c;
  char32_t upper;
  char32_t lower;
};

TEST(CaseMapping, SimpleMappingOfOneCharacter) {
  // The two directions are not inverses: ς goes up to Σ, which goes down to σ, and ı goes up to I,
  // which goes down to i. Values outside Unicode come back unchanged, which also requires that a
  // lookup never indexes past its tables.
  const CharCase cases[] = {
      {U'a', U'A', U'a'},
      {U'Z', U'Z', U'z'},
      {U'ß', U'ß', U'ß'},  // no simple upper-case form
      {U'ẞ', U'ẞ', U'ß'},
      {U'ǅ', U'Ǆ', U'ǆ'},  // title case maps both ways
      {U'ı', U'I', U'ı'},
      {U'İ', U'İ', U'i'},  // simple mapping: no combining dot
      {U'ς', U'Σ', U'ς'},
      {0x212A, 0x212A, U'k'},  // KELVIN SIGN
      {U'ﬀ', U'ﬀ', U'ﬀ'},      // the ligature has only a full mapping
      {U'𐐨', U'𐐀', U'𐐨'},      // four bytes
      {U'1', U'1', U'1'},
      {0xFFFD, 0xFFFD, 0xFFFD},
      {0xD800, 0xD800, 0xD800},  // a surrogate is no character
      {0x110000, 0x110000, 0x110000},
      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (const CharCase& c : cases) {
    EXPECT_EQ(simpleUpper(c.c), c.upper) << std::hex << static_cast<std::uint32_t>(c.c);
    EXPECT_EQ(simpleLower(c.c), c.lower) << std::hex << static_cast<std::uint32_t>(c.c);
  }
}

// No particular version is pinned, so newer tables need no change here.
TEST(CaseMapping, UnicodeVersionIsNamed) {
  EXPECT_FALSE(unicodeVersion().empty());
}

TEST(WhiteSpace, TheListedCodePointsAndNoNeighbours) {
  // Holds `isWhiteSpace` to the shared list `kWhiteSpace`, so the two cannot drift apart.
  for (const char32_t c : kWhiteSpace)
    EXPECT_TRUE(isWhiteSpace(c)) << std::hex << static_cast<std::uint32_t>(c);
  // Pairs that enclose a member or a range: 0x1F and 0x21 around the space, 0x1FFF and 0x200B
  // around U+2000 to U+200A, 0x2027 and 0x202A around U+2028 and U+2029. U+180E and U+FEFF are
  // invisible but not white space, and U+FFFD is what an invalid byte reads as, which trimming
  // must leave.
  const char32_t others[] = {0x00,   0x08,   0x0E,   0x1F,   0x21,   0x84,   0x86,   0x9F,
                             0xA1,   0x167F, 0x1681, 0x180E, 0x1FFF, 0x200B, 0x2027, 0x202A,
                             0x202E, 0x2030, 0x205E, 0x2060, 0x2FFF, 0x3001, 0xFEFF, 0xFFFD};
  for (const char32_t c : others)
    EXPECT_FALSE(isWhiteSpace(c)) << std::hex << static_cast<std::uint32_t>(c);
}

}  // namespace
}  // namespace pipette::data
