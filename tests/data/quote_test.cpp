// Quoting input text in error messages: printable ASCII is copied, the quotation mark and the
// backslash are escaped, and every other byte is written as a named or \x escape.
#include "pipette/data/quote.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace pipette::data {
namespace {

struct QuoteCase {
  std::string_view text;
  std::string_view quoted;
};

TEST(Quote, EscapesQuotesBackslashesAndUnprintableBytes) {
  const QuoteCase cases[] = {
      {"", R"("")"},
      {"abc 1.5", R"("abc 1.5")"},
      {" !~", R"(" !~")"},
      {R"(a"b\c)", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string_view("\0", 1), R"("\x00")"},
      {"\x01\x1b\x1f", R"("\x01\x1b\x1f")"},
      {"\x7f", R"("\x7f")"},
      {"\xc3\xa9", R"("\xc3\xa9")"},  // é: each byte of a multi-byte character
      {"\xff\x80", R"("\xff\x80")"},
      {"a\"b\n\xff", R"("a\"b\n\xff")"},
  };
  for (const auto& c : cases) EXPECT_EQ(quote(c.text), c.quoted) << c.text;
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
      {a1022 + "\xc3\xa9", a1022 + "\xc3\xa9", '"' + a1022 + "\\xc3\\xa9\""},
      {a1022 + "\xc3\xa9"
               "b",
       a1022 + "\xc3\xa9... (1025 bytes)", '"' + a1022 + "\\xc3\\xa9\"... (1025 bytes)"},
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

TEST(Quote, AppendKeepsWhatIsAlreadyThere) {
  std::string out = "parsing ";
  appendQuoted(out, "x\"");
  EXPECT_EQ(out, R"(parsing "x\"")");
}

}  // namespace
}  // namespace pipette::data
