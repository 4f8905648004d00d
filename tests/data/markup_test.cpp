// Removal of markup: plaintext and its other words.
#include <gtest/gtest.h>

#include <string>

#include "pipe_helpers.hpp"
#include "pipette/data/text/markup.hpp"

namespace pipette::data {
namespace {

using testing::run;

// Views carry their length, so a row can hold zero bytes and invalid UTF-8.
struct Row {
  std::string_view input;
  std::string_view expected;
};

class Plaintext : public ::testing::TestWithParam<Row> {};

TEST_P(Plaintext, RemovesEachTagFromItsOpeningToTheNearestClosingBracket) {
  const Row& row = GetParam();
  EXPECT_EQ(removeMarkup(row.input), row.expected) << row.input;
}

// The first '<' opens a tag and the next '>' closes it, whatever lies between: "<<x>y" loses
// "<<x>" and leaves y. Without a later '>' the '<' is ordinary text, so "a<b>c<d" keeps "<d".
// Comparison signs get no special treatment: "1<2 and 3>2" becomes 12.
INSTANTIATE_TEST_SUITE_P(
    Tags, Plaintext,
    ::testing::Values(Row{"<p>Hello <b>World</b></p>", "Hello World"}, Row{"a < b", "a < b"},
                      Row{"a<b>c<d", "ac<d"}, Row{"<<x>y", "y"}, Row{"a>b", "a>b"},
                      Row{"<a\nhref=\"x\">link</a>", "link"}, Row{"a<b\n<c>d", "ad"}, Row{"", ""},
                      Row{"<>", ""}, Row{"x<", "x<"}, Row{"<a><", "<"}, Row{"<a>>", ">"},
                      Row{"1<2 and 3>2", "12"}, Row{"\xff<\xfe>\x80", "\xff\x80"},
                      Row{std::string_view("a<\0>\0", 5), std::string_view("a\0", 2)}));

TEST(Plaintext, EveryWordServesTheCommandAndIgnoresArguments) {
  const AnyMap dataset{{"s", "<i>x</i> y"}};
  for (const std::string_view word : {"plaintext", "text", "plain", "strip_tags", "plaintext:1"}) {
    EXPECT_EQ(run("index:s | " + std::string(word), dataset), "string x y") << word;
  }
}

TEST(Plaintext, LongInputsNeedNoRecursion) {
  // With no '>' the text must come back whole; one '>' at the end turns all of it into a single
  // tag, opened by the first bracket.
  const std::string open(1 << 20, '<');
  EXPECT_EQ(removeMarkup(open), open);
  EXPECT_EQ(removeMarkup(open + ">"), "");
  EXPECT_EQ(removeMarkup("<" + std::string(1 << 20, '\n') + ">x"), "x");
}

}  // namespace
}  // namespace pipette::data
