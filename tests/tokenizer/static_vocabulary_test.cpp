// A vocabulary laid out and filed when the program is compiled: it scans as its groups defined
// one by one, however other definitions surround it, and one laid out by other rules than the
// library's is defined word by word.
#include "pipette/tokenizer/internal/static_vocabulary.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scan_helpers.hpp"

namespace pipette::tokenizer {
namespace {

using internal::defineStaticVocabulary;
using internal::makeStaticVocabulary;
using internal::staticGroupCount;
using internal::staticWordCount;
using testing::scanAll;
using testing::Scanned;
using Tokens = std::vector<Scanned>;

struct Group {
  TokenKey key;
  std::span<const std::string_view> words;
};
constexpr std::string_view kFirst[] = {"ab", "", "abc"};
constexpr std::string_view kIgnored[] = {"zz"};
constexpr std::string_view kSecond[] = {"x", "ab"};
constexpr Group kGroups[] = {{1, kFirst}, {0, kIgnored}, {2, kSecond}, {1, kSecond}};
constexpr auto kVocabulary =
    makeStaticVocabulary<staticWordCount(kGroups), staticGroupCount(kGroups)>(kGroups);

// Words of one first pair in every order of length, equal words under several keys, and a word
// of one byte defined twice.
constexpr std::string_view kShortFirst[] = {"st", "s", "stat"};
constexpr std::string_view kMixedLengths[] = {"static", "str", "st", "s"};
constexpr std::string_view kLongerLater[] = {"strtolower", "stat", "statics"};
constexpr Group kMixed[] = {{1, kShortFirst}, {2, kMixedLengths}, {3, kLongerLater}};
constexpr auto kMixedVocabulary =
    makeStaticVocabulary<staticWordCount(kMixed), staticGroupCount(kMixed)>(kMixed);

constexpr std::string_view kMixedTexts[] = {
    "statics", "staticx",    "stat",      "sta",      "st",
    "s",       "strtolower", "strtolowe", "str s st", "stat st s statics"};

template <class Groups>
std::unique_ptr<Tokenizer> definedOneByOne(const Groups& groups) {
  auto t = Tokenizer::New();
  for (const Group& g : groups) t->DefineStaticTokens(g.key, g.words);
  return t;
}

TEST(StaticVocabulary, ScansAsItsGroupsDefinedOneByOne) {
  static_assert(kVocabulary.words.size() == 6 && kVocabulary.groups.size() == 3);
  const std::string_view text = "abcd ab x zz";
  const Tokens expected{{1, "abc"}, {TokenKeyword, "d"}, {1, "ab"}, {2, "x"}, {TokenKeyword, "zz"}};
  ASSERT_EQ(scanAll(*definedOneByOne(kGroups), text), expected);

  auto together = Tokenizer::New();
  defineStaticVocabulary(*together, kVocabulary);
  EXPECT_EQ(scanAll(*together, text), expected);
  ASSERT_EQ(together->TokensOf(1).size(), 2u);  // the latest group of key 1 counts
  EXPECT_EQ(together->TokensOf(1)[0].Token(), "x");
  EXPECT_TRUE(together->TokensOf(0).empty());

  // After earlier definitions its words still file behind theirs, and its groups still name
  // their own words.
  auto after = Tokenizer::New();
  after->DefineTokens(3, {"abcd", "ab"});
  defineStaticVocabulary(*after, kVocabulary);
  EXPECT_EQ(scanAll(*after, text),
            (Tokens{{3, "abcd"}, {3, "ab"}, {2, "x"}, {TokenKeyword, "zz"}}));
  ASSERT_EQ(after->TokensOf(2).size(), 2u);
  EXPECT_EQ(after->TokensOf(2)[1].Token(), "ab");
  EXPECT_EQ(after->TokensOf(3)[0].Token(), "abcd");

  // Words defined after it, and a second copy of it, join it as further definitions would.
  auto before = Tokenizer::New();
  defineStaticVocabulary(*before, kVocabulary);
  before->DefineTokens(3, {"abcd", "zz"});
  defineStaticVocabulary(*before, kVocabulary);
  EXPECT_EQ(scanAll(*before, text), (Tokens{{3, "abcd"}, {1, "ab"}, {2, "x"}, {3, "zz"}}));
  ASSERT_EQ(before->TokensOf(1).size(), 2u);
  EXPECT_EQ(before->TokensOf(1)[1].Token(), "ab");
  EXPECT_EQ(before->TokensOf(3)[1].Token(), "zz");
}

TEST(StaticVocabulary, FiledLongestFirstItScansAsOneFiledWordByWord) {
  // Filed at compile time, the lists come out sorted and the scan takes the first word that
  // matches; filed a group at a time, they do not, and the scan walks them to the end. Both
  // must find the longest word, and the oldest among equal ones.
  auto together = Tokenizer::New();
  defineStaticVocabulary(*together, kMixedVocabulary);
  const auto apart = definedOneByOne(kMixed);
  for (const std::string_view text : kMixedTexts) {
    EXPECT_EQ(scanAll(*together, text), scanAll(*apart, text)) << text;
  }
  EXPECT_EQ(scanAll(*together, "stat st s statics"),
            (Tokens{{1, "stat"}, {1, "st"}, {1, "s"}, {3, "statics"}}));
  EXPECT_EQ(scanAll(*together, "strtolowe"), (Tokens{{2, "str"}, {TokenKeyword, "tolowe"}}));

  // A word defined after the vocabulary goes to the front of a sorted list it does not fit: an
  // equal word of the vocabulary still wins, and so do the longer ones behind it.
  together->DefineTokens(9, {"st", "stat"});
  EXPECT_EQ(scanAll(*together, "st stat statics"),
            (Tokens{{1, "st"}, {1, "stat"}, {3, "statics"}}));

  // Words defined one at a time, longest last, keep a list sorted; an equal word after them
  // does not, and the older one still wins.
  auto growing = Tokenizer::New();
  growing->DefineTokens(1, {"ab"}).DefineTokens(2, {"abc"}).DefineTokens(3, {"abcd"});
  EXPECT_EQ(scanAll(*growing, "abcd abc ab"), (Tokens{{3, "abcd"}, {2, "abc"}, {1, "ab"}}));
  growing->DefineTokens(4, {"abc", "abcd"});
  EXPECT_EQ(scanAll(*growing, "abcd abc ab"), (Tokens{{3, "abcd"}, {2, "abc"}, {1, "ab"}}));
}

TEST(StaticVocabulary, OneLaidOutByOtherRulesIsDefinedWordByWord) {
  // As a library built from other sources than the caller's header would see it: another
  // layout, and lists that its rules would not find the words in (here every list empty).
  auto foreign = kMixedVocabulary;
  foreign.layout ^= 1;
  foreign.listed.fill(internal::kNoRef);
  auto t = Tokenizer::New();
  defineStaticVocabulary(*t, foreign);
  const auto apart = definedOneByOne(kMixed);
  for (const std::string_view text : kMixedTexts) {
    EXPECT_EQ(scanAll(*t, text), scanAll(*apart, text)) << text;
  }
  ASSERT_EQ(t->TokensOf(2).size(), 4u);
  EXPECT_EQ(t->TokensOf(2)[1].Token(), "str");
}

}  // namespace
}  // namespace pipette::tokenizer
