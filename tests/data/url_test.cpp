// URL query escaping and unescaping: urlencode, rawurlencode, url_decode.
#include <gtest/gtest.h>

#include <string>

#include "pipe_helpers.hpp"
#include "pipette/data/text/url.hpp"

namespace pipette::data {
namespace {

using testing::describe;
using testing::run;

// The outcome of `pipe` over a dataset whose key s holds `input`, so that it may hold any bytes.
std::string runOn(std::string_view pipe, std::string input) {
  // The input enters as a dataset value, so only the command text passes through the pipe parser.
  // The UrlPipe rows take this way, while the later tests call the functions directly to check
  // limits, messages and exact bytes.
  return run(pipe, AnyMap{{"s", std::move(input)}});
}

std::string allBytes() {
  std::string bytes;
  // The counter is an int because an unsigned char would wrap to 0 before reaching 256 and the
  // loop would not end.
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

// The views own nothing, so rows must be built from literals, which last as long as the program.
struct Row {
  std::string_view command;
  std::string_view input;
  std::string_view expected;
};

class UrlPipe : public ::testing::TestWithParam<Row> {};

TEST_P(UrlPipe, Evaluates) {
  const Row& row = GetParam();
  // The command may bring arguments of its own, as in url_encode:surplus:args.
  EXPECT_EQ(runOn("index:s | " + std::string(row.command), std::string(row.input)), row.expected)
      << row.command << " on " << row.input;
}

// The letter é is two bytes in UTF-8, hence %C3%A9. The two encoders differ in the space alone, +
// against %20. A percent sign in the input is escaped as well, so %20 becomes %2520.
INSTANTIATE_TEST_SUITE_P(
    Commands, UrlPipe,
    ::testing::Values(Row{"urlencode", "a b&c/é", "string a+b%26c%2F%C3%A9"},
                      Row{"urlencoded", "a b&c/é", "string a+b%26c%2F%C3%A9"},
                      Row{"url_encode:surplus:args", "a b&c/é", "string a+b%26c%2F%C3%A9"},
                      Row{"rawurlencode", "a b&c/é", "string a%20b%26c%2F%C3%A9"},
                      Row{"rawurlencoded", "a b&c/é", "string a%20b%26c%2F%C3%A9"},
                      Row{"urlencode", "a+b", "string a%2Bb"},
                      Row{"rawurlencode", "a+b", "string a%2Bb"}, Row{"urlencode", "", "string "},
                      Row{"rawurlencode", "", "string "},
                      Row{"urlencode", "Az09-_.~", "string Az09-_.~"},
                      Row{"urlencode", "%20 \t", "string %2520+%09"},
                      Row{"url_decode", "a+b%2fc", "string a b/c"},
                      Row{"urldecoded:x", "a+b%2Fc", "string a b/c"},
                      Row{"url_decode", "%C3%A9%4a%4A", "string éJJ"},
                      Row{"url_decode", "", "string "},
                      Row{"url_decode", "100%", R"(error: invalid URL escape "%")"},
                      Row{"url_decode", "%zz1", R"(error: invalid URL escape "%zz")"}));

TEST(UrlEncode, KeepsExactlyTheUnreservedBytesAndEscapesTheRestInUpperCase) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    // The ranges are tested on the int, since a char may be signed and negative from 128 on.
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                            (b >= '0' && b <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The high four bits give the first digit and the low four the second: the slash is 47, so 2
    // and 15, written %2F.
    const std::string escaped = {'%', kHex[b >> 4], kHex[b & 15]};
    const std::string expected = unreserved ? std::string(1, c) : escaped;
    EXPECT_EQ(urlEncode(std::string(1, c)).value(), Value(c == ' ' ? "+" : expected)) << b;
    EXPECT_EQ(rawUrlEncode(std::string(1, c)).value(), Value(expected)) << b;
  }
}

// In a%%41 the first percent sign is already bad, so the message quotes %%4 although a valid %41
// starts one byte later. Bytes that cannot be shown plainly are escaped inside the quotes.
TEST(UrlDecode, RejectsTheFirstBadEscapeQuotingAtMostTwoBytesAfterIt) {
  const struct {
    std::string_view input;
    std::string_view message;
  } rows[] = {
      {"%", R"(invalid URL escape "%")"},
      {"%a", R"(invalid URL escape "%a")"},
      {"%4g", R"(invalid URL escape "%4g")"},
      {"%g4", R"(invalid URL escape "%g4")"},
      {"a%%41", R"(invalid URL escape "%%4")"},
      {"%41%", R"(invalid URL escape "%")"},
      {"ok%41%2 tail%zz", R"(invalid URL escape "%2 ")"},
      {"%\"\\", R"(invalid URL escape "%\"\\")"},
      {"%\xff\n", R"(invalid URL escape "%\xff\n")"},
      {std::string_view("%\0", 2), R"(invalid URL escape "%\x00")"},
  };
  for (const auto& row : rows) {
    const Result r = urlDecode(row.input);
    EXPECT_EQ(r.message(), row.message) << row.input;
    // What was decoded before the bad escape, such as okA, is not returned.
    EXPECT_TRUE(r.value().isNil());
  }
}

TEST(UrlDecode, DecodesAnyByte) {
  // The length 5 is given because the expected text starts with a zero byte, which would otherwise
  // end it.
  EXPECT_EQ(urlDecode("%00%ff%FF+%2B").value(), Value(std::string("\0\xff\xff +", 5)));
  // Bytes that need no escape pass through as they are, invalid UTF-8 included.
  EXPECT_EQ(urlDecode("\xff\x80 ~").value(), Value("\xff\x80 ~"));
}

// One decoder serves both forms: + and %20 both become a space, and a real plus survives because
// both encoders write it as %2B.
TEST(UrlEncode, RoundTripsEveryByteThroughBothForms) {
  const std::string bytes = allBytes() + allBytes();
  const Result plus = urlEncode(bytes);
  const Result raw = rawUrlEncode(bytes);
  ASSERT_TRUE(plus.ok() && raw.ok());
  EXPECT_EQ(urlDecode(plus.value().asString()).value(), Value(bytes));
  EXPECT_EQ(urlDecode(raw.value().asString()).value(), Value(bytes));
}

// The limit counts bytes of the escaped result and is inclusive: a+b%C3%A9 has 9, so 8 is refused
// and 9 accepted. It also holds for text that needs no escaping, as with ab and a limit of 1.
TEST(UrlEncode, RefusesAResultLongerThanTheLimit) {
  EXPECT_EQ(describe(urlEncode("a bé", 8)), "error: result too large");
  EXPECT_EQ(describe(urlEncode("a bé", 9)), "string a+b%C3%A9");
  EXPECT_EQ(describe(rawUrlEncode("a b", 4)), "error: result too large");
  EXPECT_EQ(describe(rawUrlEncode("a b", 5)), "string a%20b");
  EXPECT_EQ(describe(urlEncode("ab", 1)), "error: result too large");
  EXPECT_EQ(describe(urlEncode("", 0)), "string ");
}

}  // namespace
}  // namespace pipette::data
