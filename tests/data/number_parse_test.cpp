// The number and boolean parser: the texts each reading accepts with their values, the texts it
// rejects with their whole messages, and inputs of any size.
#include "pipette/data/text/number_parse.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "pipette/data/text/quote.hpp"

namespace pipette::data {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();
// This is 2^-1074, about 4.9e-324. A positive text above half of it rounds up to it, while exactly
// half or less gives zero.
constexpr double kMinDenormal = std::numeric_limits<double>::denorm_min();

struct IntegerCase {
  std::string_view text;
  std::int64_t value;
};

struct FloatCase {
  std::string_view text;
  double value;
};

struct BoolCase {
  std::string_view text;
  bool value;
};

// A text that must fail, and the whole message it must fail with.
struct Rejected {
  // A view with its own length, so that a row can contain a zero byte that the message must show
  // as \x00.
  std::string_view text;
  std::string_view message;
};

// Bit-exact, so that -0 differs from 0; every NaN counts as the same.
bool sameDouble(double a, double b) {
  // NaN has to be settled before the bits are compared, since two NaNs may differ in sign or
  // payload and would then count as different.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  // The == operator would take -0.0 and 0.0 as equal and hide a lost sign.
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

TEST(ParseInteger, AcceptsOptionalSignAndDecimalDigits) {
  // The last three rows are the edges of the range. The minimum has a magnitude one larger than
  // the maximum, so it cannot be read as a positive int64 and then negated. Leading zeros do not
  // count towards the range, however many there are.
  const IntegerCase cases[] = {
      {"42", 42},
      {"-7", -7},
      {"+7", 7},
      {"007", 7},
      {"0", 0},
      {"-0", 0},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"00000000000000000000000009223372036854775807", std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& c : cases) {
    const Result r = parseInteger(c.text);
    // ASSERT stops the test here on failure, before the lines below read an Int64 from a result
    // that holds nil.
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.message();
    EXPECT_EQ(r.value().kind(), Kind::Int64) << c.text;
    EXPECT_EQ(r.value().asInt64(), c.value) << c.text;
  }
}

TEST(ParseInteger, RejectsEverythingElseQuotingTheText) {
  // Nothing is trimmed and no other base, fraction or exponent is read. Syntax is judged before
  // range: twenty nines alone would be out of range, but with an x behind them the text is a
  // syntax error, so a parser may not stop at the first overflowing digit. The message escapes a
  // zero byte but shows valid non-ASCII text as it is.
  const Rejected cases[] = {
      {"", R"(parsing integer "": invalid syntax)"},
      {" 42", R"(parsing integer " 42": invalid syntax)"},
      {"42 ", R"(parsing integer "42 ": invalid syntax)"},
      {"4_2", R"(parsing integer "4_2": invalid syntax)"},
      {"4.0", R"(parsing integer "4.0": invalid syntax)"},
      {"0x10", R"(parsing integer "0x10": invalid syntax)"},
      {"1e3", R"(parsing integer "1e3": invalid syntax)"},
      {"+", R"(parsing integer "+": invalid syntax)"},
      {"-", R"(parsing integer "-": invalid syntax)"},
      {"--1", R"(parsing integer "--1": invalid syntax)"},
      {"+-1", R"(parsing integer "+-1": invalid syntax)"},
      {"\xd9\xa4", R"(parsing integer "٤": invalid syntax)"},  // ARABIC-INDIC DIGIT FOUR
      {std::string_view("4\0", 2), R"(parsing integer "4\x00": invalid syntax)"},
      {"9223372036854775808", R"(parsing integer "9223372036854775808": value out of range)"},
      {"-9223372036854775809", R"(parsing integer "-9223372036854775809": value out of range)"},
      {"18446744073709551616", R"(parsing integer "18446744073709551616": value out of range)"},
      // A bad character anywhere makes it a syntax error, even after too many digits.
      {"99999999999999999999x", R"(parsing integer "99999999999999999999x": invalid syntax)"},
  };
  for (const auto& c : cases) {
    const Result r = parseInteger(c.text);
    EXPECT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.message(), c.message);
    // A failed result carries nil, not a clamped or partly read number.
    EXPECT_TRUE(r.value().isNil());
  }
}

TEST(ParseFloat, AcceptsDecimalLiterals) {
  // A point needs a digit on at least one side, so ".5" and "1." both pass. An underscore may
  // stand between two digits, in the exponent as well: "1e1_0" is 1e10. Unlike for integers, "-0"
  // keeps its sign here.
  const FloatCase cases[] = {
      {"1.5", 1.5},
      {".5", 0.5},
      {"1.", 1.0},
      {"1e3", 1000},
      {"1E3", 1000},
      {"1e+3", 1000},
      {"1.e3", 1000},
      {"25e-1", 2.5},
      {"+7", 7},
      {"007", 7},
      {"0", 0.0},
      {"-0", -0.0},
      {"-0.0e5", -0.0},
      {"0.1", 0.1},
      {"1_000.5", 1000.5},
      {"1.0_5", 1.05},
      {"1e1_0", 1e10},
      {"0_1", 1},
      {"1.7976931348623157e308", kMax},
      {"-1.7976931348623157e308", -kMax},
      {"4.9e-324", kMinDenormal},
      // Just above and just below half the smallest denormal.
      {"2.4703282292062328e-324", kMinDenormal},
      {"2.4703282292062327e-324", 0.0},
  };
  for (const auto& c : cases) {
    const Result r = parseFloat(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.message();
    EXPECT_EQ(r.value().kind(), Kind::Float64) << c.text;
    EXPECT_TRUE(sameDouble(r.value().asDouble(), c.value))
        << c.text << " gave " << r.value().asDouble();
  }
}

TEST(ParseFloat, RoundsToNearestWithTiesToEven) {
  // Doubles from 2^53 to 2^54 are 2 apart. 9007199254740993 is 2^53 + 1, halfway, and goes down to
  // the even 2^53; 9007199254740995 is 2^53 + 3 and goes up to 2^53 + 4. A nonzero digit far
  // behind the halfway point still tips the result up, so surplus digits may not simply be
  // dropped. In hex, 13 digits after the point fill the significand, and an 8 in the 14th place is
  // exactly half a step.
  const FloatCase cases[] = {
      {"9007199254740993", 0x1p53},      // halfway: down to the even neighbour
      {"9007199254740995", 0x1p53 + 4},  // halfway: up to the even neighbour
      {"9007199254740993.000000000000000000001", 0x1p53 + 2},  // just above halfway
      {"0x1.00000000000008p0", 1.0},                           // halfway, even below
      {"0x1.00000000000018p0", 0x1.0000000000002p0},           // halfway, even above
      {"0x1.000000000000080000000001p0", 0x1.0000000000001p0},
      {"0x1p-1075", 0.0},  // half the smallest denormal, even is zero
      {"0x1.8p-1075", kMinDenormal},
  };
  for (const auto& c : cases) {
    const Result r = parseFloat(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.message();
    EXPECT_TRUE(sameDouble(r.value().asDouble(), c.value))
        << c.text << " gave " << r.value().asDouble();
  }
}

TEST(ParseFloat, AcceptsHexLiteralsWithTheirBinaryExponent) {
  // The exponent is written in decimal and is a power of two: "0x1.8_0p1_0" is 1.5 * 2^10 = 1536.
  // An underscore may also follow the 0x prefix directly, where a decimal number allows none
  // before its first digit.
  const FloatCase cases[] = {
      {"0x1p-2", 0.25},
      {"0X1P-2", 0.25},
      {"-0x1p-2", -0.25},
      {"+0x1p+2", 4},
      {"0x10p0", 16},
      {"0xA.8p0", 10.5},
      {"0xa.8P0", 10.5},
      {"0x.8p1", 1},
      {"0x1.p1", 2},
      {"0x_1p0", 1},
      {"0x1_0p0", 16},
      {"0x1.8_0p1_0", 1536},
      {"0x1.fffffffffffffp1023", kMax},
      {"0x1p-1074", kMinDenormal},
      {"-0x0p0", -0.0},
  };
  for (const auto& c : cases) {
    const Result r = parseFloat(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.message();
    EXPECT_TRUE(sameDouble(r.value().asDouble(), c.value))
        << c.text << " gave " << r.value().asDouble();
  }
}

TEST(ParseFloat, AcceptsInfinityAndNanWordsInAnyCase) {
  // The infinity words take either sign; the NaN word takes none, and its signed forms are among
  // the rejected texts below.
  const FloatCase cases[] = {
      {"Inf", kInf},         {"inf", kInf},         {"+INF", kInf},      {"-inf", -kInf},
      {"infinity", kInf},    {"-infinity", -kInf},  {"+InFiNiTy", kInf}, {"NaN", std::nan("")},
      {"nan", std::nan("")}, {"NAN", std::nan("")},
  };
  for (const auto& c : cases) {
    const Result r = parseFloat(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.message();
    EXPECT_TRUE(sameDouble(r.value().asDouble(), c.value))
        << c.text << " gave " << r.value().asDouble();
  }
}

TEST(ParseFloat, UnderflowGivesZeroWithTheSign) {
  // Too small is not an error, unlike too large: the result is zero with the sign of the text. The
  // twenty-digit exponents exceed 64 bits, so a counter that wraps around would give a wrong
  // answer here. A zero significand stays zero under any exponent, even one that would otherwise
  // overflow.
  const FloatCase cases[] = {
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"1e-99999999999999999999", 0.0},
      {"-0x1p-2000", -0.0},
      {"0e99999999999999999999", 0.0},
  };
  for (const auto& c : cases) {
    const Result r = parseFloat(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.message();
    EXPECT_TRUE(sameDouble(r.value().asDouble(), c.value))
        << c.text << " gave " << r.value().asDouble();
  }
}

TEST(ParseFloat, RejectsOtherTextsQuotingThem) {
  // Hex needs its p exponent: in "0x1e3" the e is a digit, so the exponent is absent. Underscores
  // fail next to a point, a sign, an exponent letter or each other. The last rows are well formed
  // but too large: "0x1.fffffffffffff8p1023" lies exactly halfway between the largest double and
  // 2^1024, and the tie goes up, out of range. The row for nan(1) has its own raw string delimiter
  // because its text contains a bracket followed by a quote, which would end the literal.
  const Rejected cases[] = {
      {"", R"(parsing float "": invalid syntax)"},
      {" 1", R"(parsing float " 1": invalid syntax)"},
      {"1 ", R"(parsing float "1 ": invalid syntax)"},
      {"0x1", R"(parsing float "0x1": invalid syntax)"},
      {"0x1.8", R"(parsing float "0x1.8": invalid syntax)"},
      {"0x1e3", R"(parsing float "0x1e3": invalid syntax)"},
      {"0x", R"(parsing float "0x": invalid syntax)"},
      {"0xp1", R"(parsing float "0xp1": invalid syntax)"},
      {"0x.p1", R"(parsing float "0x.p1": invalid syntax)"},
      {"0x1p", R"(parsing float "0x1p": invalid syntax)"},
      {"0x1p+", R"(parsing float "0x1p+": invalid syntax)"},
      {"0x1pa", R"(parsing float "0x1pa": invalid syntax)"},
      {"0x_p0", R"(parsing float "0x_p0": invalid syntax)"},
      {"0x_.8p0", R"(parsing float "0x_.8p0": invalid syntax)"},
      {"0x__1p0", R"(parsing float "0x__1p0": invalid syntax)"},
      {"0x1_p0", R"(parsing float "0x1_p0": invalid syntax)"},
      {"0x1p_0", R"(parsing float "0x1p_0": invalid syntax)"},
      {"00x1p0", R"(parsing float "00x1p0": invalid syntax)"},
      {"1__0", R"(parsing float "1__0": invalid syntax)"},
      {"_1", R"(parsing float "_1": invalid syntax)"},
      {"1_", R"(parsing float "1_": invalid syntax)"},
      {"1_.5", R"(parsing float "1_.5": invalid syntax)"},
      {"1._5", R"(parsing float "1._5": invalid syntax)"},
      {"1_e5", R"(parsing float "1_e5": invalid syntax)"},
      {"1e_5", R"(parsing float "1e_5": invalid syntax)"},
      {"1e+_5", R"(parsing float "1e+_5": invalid syntax)"},
      {"+_1", R"(parsing float "+_1": invalid syntax)"},
      {".", R"(parsing float ".": invalid syntax)"},
      {"-.", R"(parsing float "-.": invalid syntax)"},
      {"e5", R"(parsing float "e5": invalid syntax)"},
      {"1e", R"(parsing float "1e": invalid syntax)"},
      {"1e+", R"(parsing float "1e+": invalid syntax)"},
      {"1e5.5", R"(parsing float "1e5.5": invalid syntax)"},
      {"1.5.5", R"(parsing float "1.5.5": invalid syntax)"},
      {"1p3", R"(parsing float "1p3": invalid syntax)"},
      {"1,5", R"(parsing float "1,5": invalid syntax)"},
      {"1f", R"(parsing float "1f": invalid syntax)"},
      {"+", R"(parsing float "+": invalid syntax)"},
      {"-", R"(parsing float "-": invalid syntax)"},
      {"++1", R"(parsing float "++1": invalid syntax)"},
      {"+-1", R"(parsing float "+-1": invalid syntax)"},
      {"+nan", R"(parsing float "+nan": invalid syntax)"},
      {"-NaN", R"(parsing float "-NaN": invalid syntax)"},
      {"nan(1)", R"x(parsing float "nan(1)": invalid syntax)x"},
      {"infinit", R"(parsing float "infinit": invalid syntax)"},
      {"infinityy", R"(parsing float "infinityy": invalid syntax)"},
      {"in", R"(parsing float "in": invalid syntax)"},
      {"\xff", R"(parsing float "\xff": invalid syntax)"},
      {std::string_view("1\0", 2), R"(parsing float "1\x00": invalid syntax)"},
      {"1e400", R"(parsing float "1e400": value out of range)"},
      {"-1e400", R"(parsing float "-1e400": value out of range)"},
      {"1.7976931348623159e308", R"(parsing float "1.7976931348623159e308": value out of range)"},
      {"0x1p1024", R"(parsing float "0x1p1024": value out of range)"},
      {"0x1.fffffffffffff8p1023", R"(parsing float "0x1.fffffffffffff8p1023": value out of range)"},
      {"1e99999999999999999999", R"(parsing float "1e99999999999999999999": value out of range)"},
      {"-0x1p99999999999999999999",
       R"(parsing float "-0x1p99999999999999999999": value out of range)"},
  };
  for (const auto& c : cases) {
    const Result r = parseFloat(c.text);
    EXPECT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.message(), c.message);
    EXPECT_TRUE(r.value().isNil());
  }
}

TEST(ParseBool, AcceptsExactlyTwelveTexts) {
  // The words and letters come in fixed spellings: the letter in both cases, the word in lower
  // case, capitalised or in upper case. This is not a case-insensitive match, as "tRUE" in the
  // next test shows.
  const BoolCase cases[] = {
      {"1", true},    {"t", true},      {"T", true},      {"true", true},
      {"True", true}, {"TRUE", true},   {"0", false},     {"f", false},
      {"F", false},   {"false", false}, {"False", false}, {"FALSE", false},
  };
  for (const auto& c : cases) {
    const Result r = parseBool(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.message();
    EXPECT_EQ(r.value().kind(), Kind::Bool) << c.text;
    EXPECT_EQ(r.value().asBool(), c.value) << c.text;
  }
}

TEST(ParseBool, RejectsEveryOtherText) {
  // The digits are matched as text, not as numbers, so "01" fails although its value is 1.
  // Surrounding white space is not trimmed, and the message shows a newline as \n.
  const Rejected cases[] = {
      {"", R"(parsing boolean "": invalid syntax)"},
      {"tRUE", R"(parsing boolean "tRUE": invalid syntax)"},
      {"fALSE", R"(parsing boolean "fALSE": invalid syntax)"},
      {"yes", R"(parsing boolean "yes": invalid syntax)"},
      {"on", R"(parsing boolean "on": invalid syntax)"},
      {"2", R"(parsing boolean "2": invalid syntax)"},
      {"01", R"(parsing boolean "01": invalid syntax)"},
      {" true", R"(parsing boolean " true": invalid syntax)"},
      {"true\n", R"(parsing boolean "true\n": invalid syntax)"},
  };
  for (const auto& c : cases) {
    const Result r = parseBool(c.text);
    EXPECT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.message(), c.message);
  }
}

// Inputs far longer than any number: each reading must finish (in one pass) with the right
// outcome, never crash or hang. The messages quote the start of such a text and its length.
class HugeInput : public ::testing::Test {
 protected:
  // This is 1048576. The exponents in the rows of OwnedCase below spell the same number out, so
  // both have to change together.
  static constexpr std::size_t kSize = 1 << 20;
  // GoogleTest builds a new fixture object for each test, so these strings are made anew each time
  // and no test sees another's changes.
  const std::string digits_ = std::string(kSize, '7');
  const std::string zeros_ = std::string(kSize, '0');

  // How a message quotes `text`, an ASCII text longer than kMaxShownSize bytes.
  static std::string quotedStart(const std::string& text) {
    // The closing quote stands before the dots, and the length is that of the whole text, not of
    // the part shown. Only ASCII letters, digits and signs may be passed: this helper neither
    // escapes bytes nor takes care where a multi-byte character is cut.
    return "\"" + text.substr(0, kMaxShownSize) + "\"... (" + std::to_string(text.size()) +
           " bytes)";
  }
};

TEST_F(HugeInput, IntegerOfAMegabyteOfDigitsIsOutOfRange) {
  EXPECT_EQ(parseInteger(digits_).message(),
            "parsing integer " + quotedStart(digits_) + ": value out of range");
  // A million leading zeros do not make a number large: the range depends on its value, not on the
  // number of digits.
  const Result leadingZeros = parseInteger(zeros_ + "42");
  ASSERT_TRUE(leadingZeros.ok());
  EXPECT_EQ(leadingZeros.value().asInt64(), 42);
}

TEST_F(HugeInput, FloatOfAMegabyteOfDigitsIsReadExactly) {
  EXPECT_EQ(parseFloat(digits_).message(),
            "parsing float " + quotedStart(digits_) + ": value out of range");
  // The same length in base 16, so that the hex reading also has to carry its digit count through
  // to the range check.
  EXPECT_EQ(parseFloat("0x" + digits_ + "p0").message(),
            "parsing float " + quotedStart("0x" + digits_ + "p0") + ": value out of range");

  // These texts are joined at run time, so the case owns them; a view, as in FloatCase, would
  // point into a temporary that is already gone.
  struct OwnedCase {
    std::string text;
    double value;
  };
  // Length and exponent have to be combined before the range is judged. "1" with 1048576 zeros and
  // e-1048576 is exactly 1. In the second row the digit 1 stands in decimal place 1048577, and the
  // exponent moves it to the first, giving 0.1. Judging either part alone, or capping the exponent
  // too early, would give zero or an overflow. Without that exponent the third row does underflow
  // to 0, and zeros in front of an exponent's digits change nothing.
  const OwnedCase cases[] = {
      {"1" + zeros_ + "e-1048576", 1.0}, {"0." + zeros_ + "1e1048576", 0.1},
      {"0." + zeros_ + "1", 0.0},        {"1e" + zeros_ + "3", 1000},
      {"0x" + zeros_ + "1p0", 1.0},
  };
  for (const auto& c : cases) {
    const Result r = parseFloat(c.text);
    // Cut short so that a failure does not print a megabyte of digits.
    ASSERT_TRUE(r.ok()) << c.text.substr(0, 20) << "...: " << r.message().substr(0, 60);
    EXPECT_TRUE(sameDouble(r.value().asDouble(), c.value)) << c.text.substr(0, 20);
  }
}

TEST_F(HugeInput, UnderscoresAndBadBytesFailWithoutCrashing) {
  std::string underscored;
  // Builds 524288 pairs, and the final 1 keeps the text from ending in an underscore. Each
  // underscore is then between digits, so the syntax is valid and the error must be the range of a
  // number with 524289 digits.
  for (std::size_t i = 0; i < kSize / 2; ++i) underscored += "1_";
  underscored += '1';
  EXPECT_EQ(parseFloat(underscored).message(),
            "parsing float " + quotedStart(underscored) + ": value out of range");
  // Lone continuation bytes: not a digit, sign or word in any of the three readings. Only the
  // failure is checked here, as quotedStart does not escape bytes.
  const std::string bytes(kSize, '\x80');
  EXPECT_FALSE(parseFloat(bytes).ok());
  EXPECT_FALSE(parseInteger(bytes).ok());
  EXPECT_FALSE(parseBool(bytes).ok());
}

}  // namespace
}  // namespace pipette::data
