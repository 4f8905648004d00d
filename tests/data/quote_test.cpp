// Quoting input text in error messages: printable ASCII is copied, the quotation mark and the
// backslash are escaped, and every other byte is written as a named or \x escape.
#include "pipette/data/text/quote.hpp"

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

TEST(Quote, AppendKeepsWhatIsAlreadyThere) {
  std::string out = "parsing ";
  appendQuoted(out, "x\"");
  EXPECT_EQ(out, R"(parsing "x\"")");
}

}  // namespace
}  // namespace pipette::data
