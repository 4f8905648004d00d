// Base64: base64encode and base64decode, the decoder's faults and their positions.
#include <gtest/gtest.h>

#include <string>

#include "pipe_helpers.hpp"
#include "pipette/data/text/base64.hpp"

namespace pipette::data {
namespace {

using testing::describe;
using testing::run;

// Exercises a base64 encoder and decoder from two sides: through the pipe commands, with Row as
// the test parameter, and by calling base64Encode and base64Decode directly. The direct tests go
// from known pairs of bytes and text to tolerated input, to the position named in each decoding
// error, and then to a round trip and the encoder's size limit. The tests share no state, so their
// order does not matter.
struct Row {
  std::string_view command;
  std::string_view input;
  std::string_view expected;
};

class Base64Pipe : public ::testing::TestWithParam<Row> {};

TEST_P(Base64Pipe, Evaluates) {
  const Row& row = GetParam();
  // The command is pasted in unquoted, so the ":x" of some rows becomes an argument, which must
  // not change the result. The input travels in the dataset instead, so its line break and "="
  // need no quoting.
  const std::string pipe = "index:s | " + std::string(row.command);
  EXPECT_EQ(run(pipe, AnyMap{{"s", std::string(row.input)}}), row.expected)
      << row.command << " on " << row.input;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Base64Pipe,
    ::testing::Values(Row{"base64", "abc", "string YWJj"}, Row{"base64encode", "ab", "string YWI="},
                      Row{"base64_encode:x", "a", "string YQ=="}, Row{"base64", "", "string "},
                      Row{"base64decode", "YWI=", "string ab"},
                      Row{"base64_decode:x", "YW\nI=", "string ab"},
                      Row{"base64decode", "", "string "},
                      Row{"base64decode", "YWI", "error: illegal base64 data at input byte 3"},
                      Row{"base64decode", "YW!=", "error: illegal base64 data at input byte 2"}));

TEST(Base64Encode, EncodesTheStandardVectors) {
  // Lengths 0 to 6 meet each remainder by 3 at least twice: none left gives no padding, one byte
  // gives "==", two give "=". The row with a zero byte states its length, because a view made from
  // the bare literal would end at that byte.
  const struct {
    std::string_view bytes, text;
  } rows[] = {{"", ""},
              {"f", "Zg=="},
              {"fo", "Zm8="},
              {"foo", "Zm9v"},
              {"foob", "Zm9vYg=="},
              {"fooba", "Zm9vYmE="},
              {"foobar", "Zm9vYmFy"},
              // The last two characters of the alphabet, and bytes above 0x7F.
              {"\xfb\xff\xbf", "+/+/"},
              {std::string_view("\0\xff", 2), "AP8="}};
  for (const auto& row : rows) {
    EXPECT_EQ(base64Encode(row.bytes).value(), Value(row.text)) << row.text;
    EXPECT_EQ(base64Decode(row.text).value(), Value(row.bytes)) << row.text;
  }
}

// In "YR==" the R is 17, binary 010001. Its top two bits complete the byte 01100001, "a", and the
// low four are dropped, so it decodes as "YQ==" does.
TEST(Base64Decode, SkipsLineBreaksAnywhereAndIgnoresUnusedBits) {
  const struct {
    std::string_view text, bytes;
  } rows[] = {
      {"\r\n", ""},    {"\nYW\r\nJj\n", "abc"}, {"YWI=\r\n\r\n", "ab"},
      {"YQ=\n=", "a"}, {"Y\nQ\r=\r\n=\n", "a"}, {"YWJjZA==", "abcd"},
      {"YR==", "a"},   {"YWJ=", "ab"},          {"YWJjYWJj", "abcabc"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(describe(base64Decode(row.text)), "string " + std::string(row.bytes)) << row.text;
  }
}

TEST(Base64Decode, ReportsTheFirstByteThatCannotStandWhereItStands) {
  // Positions count the raw input bytes, skipped line breaks included: in "YWJj\n=YQ" the "=" is
  // at 5, although it would be the fifth character, at 4, without the break.
  const struct {
    std::string_view text;
    int position;
  } rows[] = {
      // A byte outside the alphabet: its own position.
      {"!", 0},
      {"YW!=", 2},
      {"YW I=", 2},
      {"YWJj\xff", 4},
      {"YW-_", 2},
      {"\tYWJj", 0},
      {std::string_view("YW\0=", 4), 2},
      // "=" as the first or second character of a group.
      {"=", 0},
      {"====", 0},
      {"Y===", 1},
      {"YWJj=", 4},
      {"YWJj\n=YQ", 5},
      // A byte other than "=" where the padding goes on.
      {"YQ=A", 3},
      {"YQ=!", 3},
      {"YQ=\nA", 4},
      // Anything but a line break after complete padding.
      {"YQ==x", 4},
      {"YQ===", 4},
      {"YWI=YQ==", 4},
      {"YQ==\r\nx", 6},
      {"YWI= ", 4},
      // The text ends inside a group or its padding: just after its last byte that is no line
      // break, where the missing character belongs.
      {"Y", 1},
      {"\nY", 2},
      {"YQ", 2},
      {"YWI", 3},
      {"YWI\n", 3},
      {"YWI\r\n\r\n", 3},
      {"YQ=", 3},
      {"YQ=\r\n", 3},
      {"YWJjY", 5},
      {"YWJjYQ", 6},
  };
  for (const auto& row : rows) {
    const Result r = base64Decode(row.text);
    EXPECT_EQ(r.message(), "illegal base64 data at input byte " + std::to_string(row.position))
        << row.text;
    // A failed decode hands out no partly decoded bytes, even when whole groups came before the
    // fault.
    EXPECT_TRUE(r.value().isNil());
  }
}

TEST(Base64, RoundTripsEveryByteAtEveryLengthOfTheLastGroup) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  // The remainders by 3 are 1, 2, 0 and 1, and 256 alone takes in all byte values.
  for (const std::size_t size : {253, 254, 255, 256}) {
    const std::string_view prefix(bytes.data(), size);
    const Result text = base64Encode(prefix);
    ASSERT_TRUE(text.ok());
    // Integer division rounds up to whole groups: 253 bytes give 255 / 3 * 4 = 340 characters.
    EXPECT_EQ(text.value().asString().size(), (size + 2) / 3 * 4);
    EXPECT_EQ(base64Decode(text.value().asString()).value(), Value(prefix)) << size;
  }
}

TEST(Base64Encode, RefusesAResultLongerThanTheLimit) {
  // Four bytes need eight characters, so 7 refuses and 8 passes: the limit is inclusive, and it
  // counts the encoded text, not the input.
  EXPECT_EQ(describe(base64Encode("abcd", 7)), "error: result too large");
  EXPECT_EQ(describe(base64Encode("abcd", 8)), "string YWJjZA==");
  EXPECT_EQ(describe(base64Encode("", 0)), "string ");
}

}  // namespace
}  // namespace pipette::data
