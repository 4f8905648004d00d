// Text shown in error messages: quoted text escapes the quotation mark, the backslash, control
// and format characters and bytes that are not valid UTF-8, and shows every other character as
// it is; a text beyond the limit is shown by its start and its length.
#include "pipette/data/text/quote.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "pipette/data/pipe.hpp"
#include "pipette/data/transformer.hpp"

namespace pipette::data {
namespace {

struct QuoteCase {
  std::string_view text;
  std::string_view quoted;
};

TEST(Quote, EscapesQuotesBackslashesControlsAndInvalidBytes) {
  const QuoteCase cases[] = {
      {"", R"("")"},
      {"abc 1.5", R"("abc 1.5")"},
      {" !~", R"(" !~")"},
      {R"(a"b\c)", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string_view("\0", 1), R"("\x00")"},
      {"\x01\x1b\x1f", R"("\x01\x1b\x1f")"},
      {"\x7f", R"("\x7f")"},
      // Valid UTF-8 as it is, of every length.
      {"é", R"("é")"},
      {"Ωμέγα € 😀", R"("Ωμέγα € 😀")"},
      {"\xc2\xa0", "\"\xc2\xa0\""},  // no-break space
      // The C1 controls and the format characters, which do not show: each byte escaped.
      {"\xc2\x85", R"("\xc2\x85")"},
      {"\xc2\x9f", R"("\xc2\x9f")"},
      {"\xef\xbb\xbf{}", R"("\xef\xbb\xbf{}")"},  // byte order mark
      {"a\u200bb", R"("a\xe2\x80\x8bb")"},        // zero width space
      {"\u202e", R"("\xe2\x80\xae")"},            // right-to-left override
      // Bytes that begin no valid sequence: each escaped, the characters after them kept.
      {"\xff\x80", R"("\xff\x80")"},
      {"\xc0\xaf", R"("\xc0\xaf")"},                  // overlong /
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},          // a surrogate
      {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},  // beyond U+10FFFF
      {"\xe2\x82!€", R"("\xe2\x82!€")"},              // € cut short
      {"a\"é\n\xff", R"("a\"é\n\xff")"},
  };
  for (const auto& c : cases) EXPECT_EQ(quote(c.text), c.quoted) << c.text;
}

// Between single quotes, as the JSON reader's messages show a character: the single quote is
// escaped and the double quote is not.
TEST(Quote, EscapedCharacterBacksItsOwnQuoteMark) {
  struct CharacterCase {
    std::string_view text;
    char quoteMark;
    std::string_view escaped;
    std::size_t size;
  };
  const CharacterCase cases[] = {
      {"'", '\'', R"(\')", 1},      {"\"", '\'', "\"", 1},
      {"\"", '"', R"(\")", 1},      {"\\", '\'', R"(\\)", 1},
      {"éa", '\'', "é", 2},         {"😀", '\'', "😀", 4},
      {"\xc3", '\'', R"(\xc3)", 1}, {"\xc2\x85", '\'', R"(\xc2\x85)", 2},
  };
  for (const CharacterCase& c : cases) {
    std::string out;
    EXPECT_EQ(appendEscapedCharacter(out, c.text, 0, c.quoteMark), c.size) << c.text;
    EXPECT_EQ(out, c.escaped) << c.text;
  }
}

TEST(Quote, EveryByteIsCopiedOrEscapedAndNothingElseChanges) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const std::string quoted = quote(std::string_view(&c, 1));
    const bool printable = b >= 0x20 && b < 0x7f && c != '"' && c != '\\';
    if (printable) {
      EXPECT_EQ(quoted, (std::string{'"', c, '"'})) << b;
    } else {
      EXPECT_EQ(quoted.substr(0, 2), "\"\\") << b;
      EXPECT_EQ(quoted.back(), '"') << b;
    }
  }
}

// Texts around the limit: whole up to kMaxShownSize bytes; beyond it the whole characters that
// fit (an invalid byte is one), then "..." and the length, after the closing quote when quoted.
TEST(Quote, ShowsALongTextByItsStartAndLength) {
  struct LongCase {
    std::string text;
    std::string shown;
    std::string quoted;
  };
  const std::string a1022(1022, 'a');
  const std::string a1023(1023, 'a');
  const std::string a1024(1024, 'a');
  std::string escapedStart;  // the start of the \x01 run below, escaped
  for (int i = 0; i < 1024; ++i) escapedStart += "\\x01";
  const LongCase cases[] = {
      {"", "", R"("")"},
      {a1023, a1023, '"' + a1023 + '"'},
      {a1024, a1024, '"' + a1024 + '"'},
      {a1024 + "b", a1024 + "... (1025 bytes)", '"' + a1024 + "\"... (1025 bytes)"},
      {std::string(300'000, '\x01'), std::string(1024, '\x01') + "... (300000 bytes)",
       '"' + escapedStart + "\"... (300000 bytes)"},
      // A character that ends at the limit is shown, one that crosses it is left out whole.
      {a1022 + "\xc3\xa9", a1022 + "\xc3\xa9", '"' + a1022 + "\xc3\xa9\""},
      {a1022 + "\xc3\xa9"
               "b",
       a1022 + "\xc3\xa9... (1025 bytes)", '"' + a1022 + "\xc3\xa9\"... (1025 bytes)"},
      {a1023 + "\xc3\xa9", a1023 + "... (1025 bytes)", '"' + a1023 + "\"... (1025 bytes)"},
      {a1022 + "\xf0\x9f\x98\x80", a1022 + "... (1026 bytes)", '"' + a1022 + "\"... (1026 bytes)"},
      // Bytes that begin no valid character are characters of one byte.
      {a1023 + "\xff\xff", a1023 + "\xff... (1025 bytes)", '"' + a1023 + "\\xff\"... (1025 bytes)"},
      {a1023 + "\xc3"
               "a",
       a1023 + "\xc3... (1025 bytes)", '"' + a1023 + "\\xc3\"... (1025 bytes)"},
  };
  for (const LongCase& c : cases) {
    EXPECT_EQ(shown(c.text), c.shown) << c.text.size() << " bytes";
    EXPECT_EQ(quote(c.text), c.quoted) << c.text.size() << " bytes";
  }
}

// Every form escapes the same characters: a message shown by the tool (appendEscaped), a quoted
// word (quote, in either quote mark) and Transform's raw value (appendShown, which escapes
// nothing). Only quoting adds a backslash, before its own mark and a backslash.
TEST(Quote, EveryFormEscapesTheSameCharacters) {
  std::vector<std::string> characters;
  for (int b = 0; b < 256; ++b) characters.emplace_back(1, static_cast<char>(b));
  for (const char* c : {"\xc2\x85", "\xc2\xa0", "\xe2\x80\x8b", "\xe2\x80\xae", "\xe2\x81\xa6",
                        "\xef\xbb\xbf", "\xc3\xa9", "\xf0\x9f\x98\x80", "\xed\xa0\x80"}) {
    characters.emplace_back(c);
  }
  for (const std::string& c : characters) {
    std::string escaped;
    appendEscaped(escaped, c);
    for (const char mark : {'"', '\''}) {
      std::string inner = quote(c, mark);
      inner = inner.substr(1, inner.size() - 2);
      if (c.size() == 1 && (c[0] == mark || c[0] == '\\')) {
        EXPECT_EQ(inner, "\\" + c);
      } else {
        EXPECT_EQ(inner, escaped) << "byte " << static_cast<int>(static_cast<unsigned char>(c[0]));
      }
    }
    EXPECT_EQ(shown(c), c);
  }
  // Whole messages: their own backslashes and quote marks stay, a long one is never cut.
  std::string message;
  appendEscaped(message, "unknown command 'a\\b\xe2\x80\xae'" + std::string(5000, 'x'));
  EXPECT_EQ(message, R"(unknown command 'a\b\xe2\x80\xae')" + std::string(5000, 'x'));
}

// Compile's diagnostics quote the pipe's words as every message does: escaped, and cut at 48
// bytes; Transform's messages keep the value's bytes as they are.
TEST(Quote, DiagnosticsQuoteWordsAsEveryMessageDoes) {
  const auto firstMessage = [](std::string_view pipe) {
    const Compilation c = Compile(pipe);
    return c.diagnostics.empty() ? std::string("none") : c.diagnostics.front().message;
  };
  EXPECT_EQ(firstMessage("static:a | strtolow\xe2\x80\xaer"),
            R"(unknown command 'strtolow\xe2\x80\xaer'; did you mean 'strtolower'?)");
  EXPECT_EQ(firstMessage("static:a | add:\"\x01\""),
            R"(ADDEND of 'add' must be a number, not '"\x01"')");
  const std::string longWord(60, 'q');
  EXPECT_EQ(firstMessage("static:a | " + longWord),
            "unknown command '" + std::string(48, 'q') + "'... (60 bytes)");
  Transformer t = NewTransformer();
  (void)t.Transform("index:\"\xe2\x80\xae\"");
  ASSERT_EQ(t.errors().size(), 1u);
  EXPECT_EQ(t.errors().front().message, "index not found: \xe2\x80\xae");
}

TEST(Quote, AppendKeepsWhatIsAlreadyThere) {
  std::string out = "parsing ";
  appendQuoted(out, "x\"");
  EXPECT_EQ(out, R"(parsing "x\"")");
}

}  // namespace
}  // namespace pipette::data
