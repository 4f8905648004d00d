// HTML: htmlspecialchars, and the unescaping of character references by htmlentities,
// html_entity_encode and html_entity_decode; the table of named references.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "pipe_helpers.hpp"
#include "pipette/data/text/html.hpp"
#include "pipette/data/text/html_entities.hpp"

namespace pipette::data {
namespace {

using testing::describe;
using testing::run;

// Checks escaping and unescaping as opposite conversions, first through pipe text and then by
// direct calls to the two functions. Pipe results are compared as printed text that begins with
// the kind of the value, such as "string ". The reference rows are grouped by theme but run
// through one parameterised body, which relies on `unescaped` to turn a Result into plain bytes.
// The last tests turn to the entity table itself: its order, its index by first byte, and a lookup
// of each name in it.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Returns an owned string, since the Result that holds the value ends with this call. The input is
// streamed so that a failure names it.
std::string unescaped(std::string_view text) {
  const Result r = htmlUnescape(text);
  EXPECT_TRUE(r.ok()) << text;
  return std::string(r.value().asString());
}

TEST(HtmlPipe, EscapesFiveCharacters) {
  const AnyMap dataset{{"link", R"(<a href="x">Tom & Jerry's</a>)"}, {"ref", "&amp;"}};
  const std::string escaped = "string &lt;a href=&#34;x&#34;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;";
  EXPECT_EQ(run("index:link | htmlspecialchars", dataset), escaped);
  EXPECT_EQ(run("index:link | html_special_chars:x", dataset), escaped);
  // Escaping does not spare references already in the text: the `&` of "&amp;" is escaped again.
  EXPECT_EQ(run("index:ref | htmlspecialchars", dataset), "string &amp;amp;");
}

TEST(HtmlPipe, AllThreeEntityCommandsUnescape) {
  // Replaced text is not scanned again, so "&amp;amp;" ends as "&amp;" and not "&". "&copy"
  // resolves without its semicolon, and "&notanentity;" resolves only its "not", leaving
  // "anentity;".
  const AnyMap dataset{{"s", "&lt;p&gt; &amp;amp; &#65;&#x42; &copy &notanentity;"},
                       {"euro", "&#128;"},
                       {"zero", "&#0;"}};
  for (const std::string_view word :
       {"htmlentities", "html_entity_encode", "html_entity_decode", "html_entity_decode:x"}) {
    const std::string command = " | " + std::string(word);
    EXPECT_EQ(run("index:s" + command, dataset), "string <p> &amp; AB © ¬anentity;") << word;
    EXPECT_EQ(run("index:euro" + command, dataset), "string €") << word;
    EXPECT_EQ(run("index:zero" + command, dataset), "string " + std::string(kReplacement)) << word;
  }
}

TEST(HtmlSpecialChars, ReplacesExactlyFiveBytes) {
  // The counter is an int because an unsigned char would never reach 256. Bytes from 0x80 up are
  // no valid UTF-8 alone, yet must pass unchanged.
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    std::string expected = byte;
    if (b == '&') expected = "&amp;";
    if (b == '\'') expected = "&#39;";
    if (b == '<') expected = "&lt;";
    if (b == '>') expected = "&gt;";
    if (b == '"') expected = "&#34;";
    EXPECT_EQ(htmlSpecialChars(byte).value(), Value(expected)) << b;
  }
}

TEST(HtmlSpecialChars, IsUndoneByUnescaping) {
  // The text already holds references and a stray 0xff byte. Escaping turns "&amp;" into
  // "&amp;amp;", and unescaping must peel off exactly that one level.
  const std::string text = "<a title=\"&amp; 'x'\">&lt;&#65;\xff</a>";
  EXPECT_EQ(unescaped(htmlSpecialChars(text).value().asString()), text);
}

// The views point at string literals or at kReplacement, so they stay valid while the tests run,
// and they can carry zero bytes when built with a length.
struct Row {
  std::string_view input;
  std::string_view expected;
};

class HtmlUnescape : public ::testing::TestWithParam<Row> {};

TEST_P(HtmlUnescape, Resolves) {
  EXPECT_EQ(unescaped(GetParam().input), GetParam().expected) << GetParam().input;
}

// "&notin;" is the whole name, but without the semicolon only "not" matches, giving "¬in". Case
// counts: "&AMP;" resolves and "&Amp;" does not. In "&&amp;" the first ampersand starts no
// reference and stays, without hiding the second.
INSTANTIATE_TEST_SUITE_P(
    Named, HtmlUnescape,
    ::testing::Values(
        Row{"&amp;", "&"}, Row{"&AMP;", "&"}, Row{"&lt;&gt;", "<>"}, Row{"&lt", "<"},
        Row{"&LT", "<"},
        // A name the table also lists without its semicolon wins even inside a longer word.
        Row{"&ampx", "&x"}, Row{"&amp;x", "&x"}, Row{"&copyx", "©x"}, Row{"&copy", "©"},
        Row{"&notanentity;", "¬anentity;"}, Row{"&notin;", "∉"}, Row{"&notin", "¬in"},
        Row{"&frac12", "½"}, Row{"&sup2;", "²"},
        // Longest match, names of two characters, the longest name of all.
        Row{"&nGt;", "≫⃒"}, Row{"&NotEqualTilde;", "≂̸"},
        Row{"&CounterClockwiseContourIntegral;", "∳"},
        // Names that need their semicolon, or are no names, stay.
        Row{"&CounterClockwiseContourIntegral", "&CounterClockwiseContourIntegral"},
        Row{"&hellip", "&hellip"}, Row{"&Amp;", "&Amp;"}, Row{"&unknown;", "&unknown;"},
        Row{"&", "&"}, Row{"a&", "a&"}, Row{"& amp;", "& amp;"}, Row{"&;", "&;"},
        Row{"&&amp;", "&&"}, Row{"&amp&lt", "&<"}, Row{"&1amp;", "&1amp;"},
        Row{"&\xff;", "&\xff;"}));

// The number ends at the first character that is no digit of its base, so "&#x41g" gives "Ag", and
// at most one semicolon is taken, so "&#65;;" gives "A;". Leading zeros must not count as
// overflow.
INSTANTIATE_TEST_SUITE_P(
    Numeric, HtmlUnescape,
    ::testing::Values(Row{"&#65;", "A"}, Row{"&#65", "A"}, Row{"&#65x", "Ax"}, Row{"&#x41;", "A"},
                      Row{"&#X41", "A"}, Row{"&#x6a;&#x6A", "jj"}, Row{"&#x41g", "Ag"},
                      Row{"&#65;;", "A;"}, Row{"&#00000000000000000000000065;", "A"},
                      Row{"&#233;", "é"}, Row{"&#x1F600;", "😀"}, Row{"&#1;", "\x01"},
                      Row{"&#13;", "\r"}, Row{"&#127;", "\x7F"}, Row{"&#160;", "\xC2\xA0"},
                      // No digits: the ampersand stays and the rest is ordinary text.
                      Row{"&#", "&#"}, Row{"&#;", "&#;"}, Row{"&#x", "&#x"}, Row{"&#x;", "&#x;"},
                      Row{"&#xg", "&#xg"}, Row{"&#a", "&#a"}, Row{"&#&#65;", "&#A"}));

// Numbers from 0x80 to 0x9F are read as Windows-1252 codes, in decimal and hexadecimal alike: 159
// and 0x9F both give "Ÿ".
INSTANTIATE_TEST_SUITE_P(
    Windows1252, HtmlUnescape,
    ::testing::Values(Row{"&#128;", "€"}, Row{"&#x80", "€"}, Row{"&#x82;", "‚"}, Row{"&#x9F;", "Ÿ"},
                      Row{"&#159;", "Ÿ"}, Row{"&#x99;", "™"},
                      // The codes that Windows-1252 leaves unassigned stay themselves.
                      Row{"&#x81;", "\xC2\x81"}, Row{"&#x8D;", "\xC2\x8D"},
                      Row{"&#x8F;", "\xC2\x8F"}, Row{"&#x90;", "\xC2\x90"},
                      Row{"&#x9D;", "\xC2\x9D"}));

// The edges are 0, the surrogates 0xD800 to 0xDFFF (55296 is 0xD800) and 0x110000; the neighbours
// 0xD7FF and 0x10FFFF still resolve. The long hexadecimal number ends in 41, so a value that
// wrapped at 64 bits would wrongly give "A".
INSTANTIATE_TEST_SUITE_P(
    Replacement, HtmlUnescape,
    ::testing::Values(Row{"&#0;", kReplacement}, Row{"&#x0", kReplacement},
                      Row{"&#xD800;", kReplacement}, Row{"&#xDFFF;", kReplacement},
                      Row{"&#55296;", kReplacement}, Row{"&#x110000;", kReplacement},
                      Row{"&#1114112;", kReplacement}, Row{"&#99999999999;", kReplacement},
                      Row{"&#x100000000000000000041;", kReplacement},
                      Row{"&#x10FFFF;", "\xF4\x8F\xBF\xBF"}, Row{"&#xD7FF;", "\xED\x9F\xBF"}));

// The explicit lengths 7 and 4 keep the zero bytes, at which a view made from the bare literal
// would stop.
INSTANTIATE_TEST_SUITE_P(Bytes, HtmlUnescape,
                         ::testing::Values(Row{"", ""}, Row{"plain text", "plain text"},
                                           Row{"\xff&amp;\xfe", "\xff&\xfe"},
                                           Row{std::string_view("a\0&lt;\0", 7),
                                               std::string_view("a\0<\0", 4)}));

TEST(HtmlUnescape, LongInputsTakeOnePass) {
  // Ten MiB in which each byte could start a reference; rescanning the rest from each one would
  // take quadratic time.
  const std::string amps(10 << 20, '&');
  EXPECT_EQ(unescaped(amps), amps);
  std::string digits = "&#" + std::string(1 << 20, '9') + ";x";
  EXPECT_EQ(unescaped(digits), std::string(kReplacement) + "x");
  std::string refs;
  // "&lt", "&#x41" and "&amp" have no semicolon here; the next ampersand, or the end of the text,
  // ends them.
  for (int i = 0; i < 100000; ++i) refs += "&lt&#x41&notin;&amp";
  std::string expected;
  for (int i = 0; i < 100000; ++i) expected += "<A∉&";
  EXPECT_EQ(unescaped(refs), expected);
}

TEST(HtmlUnescape, RefusesAResultLongerThanTheLimit) {
  // "&nLt;" gives six bytes for five, the most any reference grows.
  EXPECT_EQ(describe(htmlUnescape("&nLt;", 5)), "error: result too large");
  EXPECT_EQ(describe(htmlUnescape("&nLt;", 6)), "string ≪⃒");
  // The limit counts the bytes of the result, not of the input: eight bytes in, two out.
  EXPECT_EQ(describe(htmlUnescape("&lt;&lt;", 2)), "string <<");
}

TEST(HtmlSpecialChars, RefusesAResultLongerThanTheLimit) {
  EXPECT_EQ(describe(htmlSpecialChars("a&", 5)), "error: result too large");
  EXPECT_EQ(describe(htmlSpecialChars("a&", 6)), "string a&amp;");
  // The limit holds even when there is nothing to escape.
  EXPECT_EQ(describe(htmlSpecialChars("ab", 1)), "error: result too large");
}

TEST(HtmlEntities, TheTableIsSortedAndIndexedByFirstByte) {
  EXPECT_TRUE(
      std::is_sorted(kHtmlEntities.begin(), kHtmlEntities.end(),
                     [](const HtmlEntity& a, const HtmlEntity& b) { return a.name < b.name; }));
  // Looking at neighbours finds all duplicates only because the order was checked first.
  EXPECT_EQ(
      std::adjacent_find(kHtmlEntities.begin(), kHtmlEntities.end(),
                         [](const HtmlEntity& a, const HtmlEntity& b) { return a.name == b.name; }),
      kHtmlEntities.end());
  // Entries b and b + 1 bound the half-open range of names that start with byte b; the two are
  // equal where no name does.
  for (std::size_t b = 0; b < 128; ++b) {
    for (std::size_t i = kHtmlEntityFirstByte[b]; i < kHtmlEntityFirstByte[b + 1]; ++i) {
      EXPECT_EQ(static_cast<unsigned char>(kHtmlEntities[i].name[0]), b) << kHtmlEntities[i].name;
    }
  }
  EXPECT_EQ(kHtmlEntityFirstByte[128], kHtmlEntityCount);
  const auto withoutSemicolon =
      std::count_if(kHtmlEntities.begin(), kHtmlEntities.end(),
                    [](const HtmlEntity& e) { return e.name.back() != ';'; });
  // Pins the number of names that resolve without a semicolon, so that one added or lost is
  // noticed.
  EXPECT_EQ(withoutSemicolon, 106);
}

TEST(HtmlEntities, EveryNameIsFoundAsTheLongestMatch) {
  for (const HtmlEntity& entity : kHtmlEntities) {
    // Followed by a semicolon and a letter, which extend no name of the table further.
    const std::string text = std::string(entity.name) + (entity.name.back() == ';' ? "q" : "");
    const HtmlEntityMatch match = findLongestHtmlEntity(text);
    const bool longerLegacy = entity.name.back() != ';';  // "amp" is followed by "amp;" in text
    if (!longerLegacy) {
      // The matched size includes the semicolon: 3 for "lt;". Names without one are checked only
      // by the full unescaping below.
      EXPECT_EQ(match.nameSize, entity.name.size()) << entity.name;
      EXPECT_EQ(match.replacement, entity.text) << entity.name;
    }
    EXPECT_EQ(unescaped("&" + std::string(entity.name)), entity.text) << entity.name;
  }
}

}  // namespace
}  // namespace pipette::data
