// Numbers as decimal text: integers, and floats in the plain layout of tostring and the shortest
// layout of tojson and the default text form, at both float widths.
#include "pipette/data/text/number_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace pipette::data {
namespace {

// An empty `plain` marks a text too long for the table, checked on its own below.
struct DoubleCase {
  double value;
  std::string_view plain;
  std::string_view shortest;
};

// The value stays a float so that the table never widens it. As above, an empty plain text skips
// only the plain check.
struct FloatCase {
  float value;
  std::string_view plain;
  std::string_view shortest;
};

const std::string kTwentyOneZeros(21, '0');

TEST(FormatInteger, WritesDecimalWithSignAcrossTheWholeRange) {
  EXPECT_EQ(formatInteger(0), "0");
  EXPECT_EQ(formatInteger(-7), "-7");
  EXPECT_EQ(formatInteger(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
  // The magnitude of the minimum, 2^63, does not fit in an int64, so a formatter that negates
  // first would overflow on this value.
  EXPECT_EQ(formatInteger(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  std::string out = "n=";
  appendUnsigned(out, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(out, "n=18446744073709551615");
}

TEST(FormatFloat, WritesShortestDigitsInBothLayouts) {
  const double inf = std::numeric_limits<double>::infinity();
  // The shortest layout turns to an exponent from 1e21 up and below 0.000001; the plain one writes
  // zeros instead. Digits stop where they identify the double and zeros fill the rest, so 2^63
  // reads 9223372036854776000 and not its exact value. NaN and the infinities have the same words
  // in both layouts.
  const DoubleCase cases[] = {
      {3.0, "3", "3"},
      {0.1, "0.1", "0.1"},
      {-2.5, "-2.5", "-2.5"},
      {123.456, "123.456", "123.456"},
      {0.0, "0", "0"},
      {-0.0, "-0", "-0"},
      {1e21, "1000000000000000000000", "1e+21"},
      {1e20, "100000000000000000000", "100000000000000000000"},
      {1.2345678901234568e20, "123456789012345680000", "123456789012345680000"},
      {9223372036854775808.0, "9223372036854776000", "9223372036854776000"},
      {0.000001, "0.000001", "0.000001"},
      {0.0000001, "0.0000001", "1e-7"},
      {1.5e-7, "0.00000015", "1.5e-7"},
      {-1.5e-7, "-0.00000015", "-1.5e-7"},
      {1.2345e-10, "0.00000000012345", "1.2345e-10"},
      {1e100, "", "1e+100"},
      {1e-300, "", "1e-300"},
      {std::numeric_limits<double>::denorm_min(), "", "5e-324"},
      {std::numeric_limits<double>::max(), "", "1.7976931348623157e+308"},
      {std::nan(""), "NaN", "NaN"},
      {inf, "+Inf", "+Inf"},
      {-inf, "-Inf", "-Inf"},
  };
  for (const auto& c : cases) {
    if (!c.plain.empty()) {
      EXPECT_EQ(formatFloat(c.value, FloatLayout::kPlain), c.plain) << c.shortest;
    }
    // Checked on each row, also those whose plain text is left out.
    EXPECT_EQ(formatFloat(c.value, FloatLayout::kShortest), c.shortest) << c.plain;
  }
}

// Values whose plain text is too long to write out in a table.
TEST(FormatFloat, PlainLayoutNeverUsesAnExponent) {
  EXPECT_EQ(formatFloat(1e21, FloatLayout::kPlain), "1" + kTwentyOneZeros);
  EXPECT_EQ(formatFloat(1e100, FloatLayout::kPlain), "1" + std::string(100, '0'));
  // The digit stands in the 300th decimal place, so 299 zeros come before it.
  EXPECT_EQ(formatFloat(1e-300, FloatLayout::kPlain), "0." + std::string(299, '0') + "1");
  EXPECT_EQ(formatFloat(std::numeric_limits<double>::denorm_min(), FloatLayout::kPlain),
            "0." + std::string(323, '0') + "5");
  // 17 digits and 292 zeros make the 309 digits of a number near 1.8e308.
  EXPECT_EQ(formatFloat(std::numeric_limits<double>::max(), FloatLayout::kPlain),
            "17976931348623157" + std::string(292, '0'));
}

// A float32 has the shortest digits of its own width: 0.1f is 0.1, not the 0.10000000149011612
// of the same value widened to a double.
TEST(FormatFloat, Float32UsesTheDigitsOfItsOwnWidth) {
  const float inf = std::numeric_limits<float>::infinity();
  const FloatCase cases[] = {
      {0.1f, "0.1", "0.1"},
      {-2.5f, "-2.5", "-2.5"},
      {16777216.0f, "16777216", "16777216"},
      {1e21f, "1000000000000000000000", "1e+21"},
      {std::numeric_limits<float>::max(), "340282350000000000000000000000000000000",
       "3.4028235e+38"},
      {1e-6f, "0.000001", "0.000001"},
      {1e-7f, "0.0000001", "1e-7"},
      {std::numeric_limits<float>::denorm_min(), "", "1e-45"},
      {-0.0f, "-0", "-0"},
      {std::nanf(""), "NaN", "NaN"},
      {inf, "+Inf", "+Inf"},
      {-inf, "-Inf", "-Inf"},
  };
  for (const auto& c : cases) {
    // appendFloat32 adds to its target, so each layout needs a fresh string.
    std::string plain;
    appendFloat32(plain, c.value, FloatLayout::kPlain);
    if (!c.plain.empty()) {
      EXPECT_EQ(plain, c.plain) << c.shortest;
    }
    std::string shortest;
    appendFloat32(shortest, c.value, FloatLayout::kShortest);
    EXPECT_EQ(shortest, c.shortest) << c.plain;
  }
  std::string denormal;
  appendFloat32(denormal, std::numeric_limits<float>::denorm_min(), FloatLayout::kPlain);
  // The smallest float32 is about 1.4e-45, but the single digit 1 already identifies it at that
  // width: 44 zeros, then 1.
  EXPECT_EQ(denormal, "0." + std::string(44, '0') + "1");
}

TEST(FormatFloat, AppendKeepsWhatIsAlreadyThere) {
  std::string out = "x=";
  // An exponent form behind existing text: the digits must be placed relative to the end of the
  // string, not its start.
  appendFloat(out, 1.5e-7, FloatLayout::kShortest);
  EXPECT_EQ(out, "x=1.5e-7");
}

}  // namespace
}  // namespace pipette::data
