// The stream: the walk to the sentinel and back, Close, moves and the history drop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pipette/tokenizer/tokenizer.hpp"
#include "scan_helpers.hpp"

namespace pipette::tokenizer {
namespace {

using testing::poolCapacity;

TEST(Stream, TheUsualWalkVisitsEveryTokenAndEndsOnTheSentinel) {
  auto t = Tokenizer::New();
  Stream s = t->ParseString("a b c");
  std::vector<std::int64_t> ids;
  while (s.IsValid()) {
    const Token* token = s.Current();
    s.GoNext();
    ids.push_back(token->id);
  }
  EXPECT_EQ(ids, (std::vector<std::int64_t>{0, 1, 2}));
  EXPECT_EQ(s.Current(), &undefToken);
  ASSERT_NE(s.Prev(), nullptr);
  EXPECT_EQ(s.Prev()->id, 2);
  // Further steps alternate between the last token and the sentinel.
  s.GoNext();
  EXPECT_TRUE(s.IsValid());
  EXPECT_EQ(s.Current()->id, 2);
  EXPECT_EQ(s.Prev(), nullptr);
  s.GoNext();
  EXPECT_FALSE(s.IsValid());
}

TEST(Stream, AnEmptyStreamStaysOnTheSentinel) {
  auto t = Tokenizer::New();
  Stream s = t->ParseString("   ");
  EXPECT_FALSE(s.IsValid());
  s.GoNext();
  EXPECT_FALSE(s.IsValid());
  EXPECT_EQ(s.Head(), &undefToken);
  s.Close();
  EXPECT_EQ(s.Len(), 0);
}

TEST(Stream, CloseGivesTheTokensBackAndIsIdempotent) {
  auto t = Tokenizer::New();
  Stream s = t->ParseString("a b c");
  const std::size_t capacity = poolCapacity(*t);
  s.Close();
  EXPECT_FALSE(s.IsValid());
  EXPECT_EQ(s.Len(), 0);
  EXPECT_EQ(s.Head(), &undefToken);
  s.Close();
  EXPECT_EQ(s.Len(), 0);
  // The next scans reuse the records instead of making new ones.
  for (int i = 0; i < 100; ++i) {
    Stream again = t->ParseString("a b c");
    EXPECT_EQ(again.Len(), 3);
  }
  EXPECT_EQ(poolCapacity(*t), capacity);
}

TEST(Stream, TheFirstScanGivesBackTheTokensItTookButDidNotUse) {
  // A new configuration's first scan takes the pool's first block whole; the fifteen tokens of
  // the second scan fit in that block only if the first gave back all it did not use.
  auto t = Tokenizer::New();
  const std::size_t capacity = poolCapacity(*t);
  { Stream one = t->ParseString("a"); }
  {
    Stream fifteen = t->ParseString("a b c d e f g h i j k l m n o");
    EXPECT_EQ(fifteen.Len(), 15);
  }
  EXPECT_EQ(poolCapacity(*t), capacity);
}

TEST(Stream, EveryTokenComesBackWhateverTheScansSizeAndHistory) {
  // Scans of sizes around the pool's blocks, some walked with a history that gives tokens back
  // one by one, some moved to another stream first: after the first round the pool has all the
  // records it needs, so a lost or doubly given token would show as growth or as a broken scan.
  auto t = Tokenizer::New();
  std::string text;
  for (int i = 0; i < 300; ++i) text += "w ";
  const auto round = [&] {
    for (const std::size_t words : {1u, 15u, 16u, 17u, 100u, 300u}) {
      const std::string_view input(text.data(), 2 * words);
      Stream s = t->ParseString(input);
      ASSERT_EQ(s.Len(), static_cast<std::int64_t>(words));
      if (words % 2 == 0) {
        s.SetHistorySize(1);
        while (s.IsValid()) s.GoNext();
      } else {
        Stream moved = std::move(s);
        EXPECT_EQ(moved.Len(), static_cast<std::int64_t>(words));
      }
    }
  };
  round();
  const std::size_t capacity = poolCapacity(*t);
  for (int i = 0; i < 20; ++i) round();
  EXPECT_EQ(poolCapacity(*t), capacity);
}

TEST(Stream, ARecycledTokenKeepsNothingOfItsEarlierUse) {
  auto t = Tokenizer::New();
  t->DefineStringToken(9, "'", "'");
  const std::string first = "   'quoted' x";
  {
    Stream s = t->ParseString(first);
    ASSERT_EQ(s.Len(), 2);
    EXPECT_FALSE(s.Current()->indent.empty());
    EXPECT_NE(s.Current()->string, nullptr);
  }
  // The same records come back from the pool for the next scan.
  Stream s = t->ParseString("a b");
  ASSERT_EQ(s.Len(), 2);
  const Token* a = s.Current();
  EXPECT_EQ(a->key, TokenKeyword);
  EXPECT_TRUE(a->indent.empty());
  EXPECT_EQ(a->string, nullptr);
  EXPECT_EQ(a->prev, nullptr);
  EXPECT_EQ(a->id, 0);
  EXPECT_EQ(a->line, 1);
  EXPECT_EQ(a->offset, 0);
}

TEST(Stream, MovingHandsTheTokensOver) {
  auto t = Tokenizer::New();
  Stream a = t->ParseString("x y");
  Stream b = std::move(a);
  EXPECT_FALSE(a.IsValid());  // NOLINT(bugprone-use-after-move): moved-from is empty
  EXPECT_EQ(a.Len(), 0);      // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(b.Len(), 2);
  Stream c = t->ParseString("z");
  c = std::move(b);
  EXPECT_EQ(c.Len(), 2);
  EXPECT_EQ(c.Current()->value, "x");
}

TEST(Stream, HistorySizeDropsTokensFarBehindTheCurrentOne) {
  auto t = Tokenizer::New();
  Stream s = t->ParseString("a b c d e");
  s.SetHistorySize(2);
  EXPECT_EQ(s.HistorySize(), 2);
  s.GoNext().GoNext();  // on c: 2 behind a, nothing dropped
  EXPECT_EQ(s.Len(), 5);
  EXPECT_EQ(s.Head()->id, 0);
  s.GoNext();  // on d: a is 3 behind and goes
  EXPECT_EQ(s.Len(), 4);
  EXPECT_EQ(s.Head()->id, 1);
  EXPECT_EQ(s.Head()->prev, nullptr);
  s.GoNext();  // on e
  EXPECT_EQ(s.Len(), 3);
  EXPECT_EQ(s.Head()->value, "c");
  s.GoNext();  // past the end: nothing more is dropped
  EXPECT_EQ(s.Len(), 3);
  s.Close();
  EXPECT_EQ(s.Len(), 0);
}

}  // namespace
}  // namespace pipette::tokenizer
