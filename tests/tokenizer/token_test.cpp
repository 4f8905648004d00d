// The readings of a token: ValueInt, ValueFloat, ValueString, Is and String.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pipette/tokenizer/tokenizer.hpp"

namespace pipette::tokenizer {
namespace {

// The expected readings of one text. Each text must scan as a single token, because ValueString is
// compared with the whole of it.
struct Reading {
  std::string_view text;
  TokenKey key;
  std::int64_t asInt;
  double asFloat;
  friend void PrintTo(const Reading& r, std::ostream* os) { *os << r.text; }
};

class Readings : public ::testing::TestWithParam<Reading> {};

TEST_P(Readings, OfTheFirstToken) {
  const Reading& r = GetParam();
  auto t = Tokenizer::New();
  // Lets 1_000 scan as one integer token; its number readings are still zero.
  t->AllowNumberUnderscore();
  t->DefineStringToken(3, "\"", "\"");
  Stream s = t->ParseString(r.text);
  ASSERT_TRUE(s.IsValid());
  const Token& token = *s.Current();
  EXPECT_EQ(token.key, r.key) << r.text;
  EXPECT_EQ(token.ValueInt(), r.asInt) << r.text;
  // Compared exactly, without a tolerance, so a reading that is off in its last bit fails.
  EXPECT_EQ(token.ValueFloat(), r.asFloat) << r.text;
  EXPECT_EQ(token.ValueString(), r.text);
}

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Integers too large for 64 bits stop at kMax, and their float reading follows: twenty nines give
// 2^63, not 1e20. Floats are cut toward zero, 3.99 to 3, but one out of range gives kMin.
// 9223372036854775807.0 is such a case, as it rounds up to 2^63, one past kMax;
// 9223372036854774784.0 is the largest double below that and converts exactly.
INSTANTIATE_TEST_SUITE_P(
    Table, Readings,
    ::testing::Values(
        Reading{"42", TokenInteger, 42, 42.0}, Reading{"007", TokenInteger, 7, 7.0},
        Reading{"999999999999999999", TokenInteger, 999999999999999999, 999999999999999999.0},
        Reading{"9999999999999999999", TokenInteger, kMax, 9223372036854775807.0},
        Reading{"99999999999999999999", TokenInteger, kMax, 9223372036854775807.0},
        Reading{"9223372036854775807", TokenInteger, kMax, 9223372036854775807.0},
        Reading{"1_000", TokenInteger, 0, 0.0},  // not a plain run of digits
        Reading{"3.99", TokenFloat, 3, 3.99}, Reading{"1.", TokenFloat, 1, 1.0},
        Reading{"2.5e-3", TokenFloat, 0, 0.0025}, Reading{"1e20", TokenFloat, kMin, 1e20},
        Reading{"9223372036854775807.0", TokenFloat, kMin, 9223372036854775808.0},
        Reading{"9223372036854774784.0", TokenFloat, 9223372036854774784, 9223372036854774784.0},
        Reading{"1e400", TokenFloat, kMin, kInf}, Reading{"1e-400", TokenFloat, 0, 0.0},
        Reading{"abc", TokenKeyword, 0, 0.0}, Reading{"\"42\"", TokenString, 0, 0.0},
        Reading{"~", TokenUnknown, 0, 0.0}));

// The sentinel can be read like any token, so code that has walked past the end gets zeros and
// empty text.
TEST(Readings, TheSentinelReadsAsZero) {
  EXPECT_EQ(undefToken.id, -1);
  EXPECT_EQ(undefToken.key, TokenUndef);
  EXPECT_EQ(undefToken.ValueInt(), 0);
  EXPECT_EQ(undefToken.ValueFloat(), 0.0);
  EXPECT_EQ(undefToken.ValueString(), "");
  EXPECT_EQ(undefToken.ValueUnescaped().view(), "");
}

// Given several keys, Is holds when one of them matches, whatever its place in the list.
TEST(Readings, IsComparesKeysOnly) {
  auto t = Tokenizer::New();
  t->DefineTokens(1, {"x"});
  Stream s = t->ParseString("x y");
  const Token& defined = *s.Current();
  EXPECT_TRUE(defined.Is(1));
  EXPECT_TRUE(defined.Is(2, 3, 1));
  EXPECT_FALSE(defined.Is(2, 3));
  EXPECT_TRUE(defined.next->Is(TokenKeyword));
}

TEST(Readings, StringIsTheDebugText) {
  auto t = Tokenizer::New();
  Stream s = t->ParseString("a b\n abc");
  const Token* token = s.Head()->next->next;
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(token->String(),
            "{\n\tId: 2\n\tKey: -1\n\tValue: abc\n\tPosition: 5\n\tIndent: 2 bytes\n\tLine: 2\n}");
}

}  // namespace
}  // namespace pipette::tokenizer
