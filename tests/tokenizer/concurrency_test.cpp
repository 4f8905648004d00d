// One configured Tokenizer scanning on several threads at once: its word lists, read by every
// scan, and its token pool. Run under ThreadSanitizer by CI (.ci/run); without it these tests
// check only the results.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scan_helpers.hpp"
#include "tests/common/threads.hpp"

namespace pipette::tokenizer {
namespace {

using testing::scanAll;
using testing::Scanned;

constexpr int kThreads = 8;

// Words of several lengths under many first bytes, defined shortest first, so that the longest
// match is never the first word tried, and a quoted string.
std::unique_ptr<Tokenizer> configured() {
  auto t = Tokenizer::New();
  t->AllowKeywordUnderscore().AllowNumbersInKeyword();
  TokenKey key = 1;
  for (char first = 'a'; first <= 'z'; ++first) {
    std::string word(1, first);
    for (int length = 1; length <= 4; ++length) {
      t->DefineTokens(key++, std::vector<std::string>{word});
      word.push_back(static_cast<char>('a' + (first - 'a' + length) % 26));
    }
  }
  t->DefineTokens(key, {"|", "||", "|||"});
  t->DefineTokens(key + 1, {":", "::"});
  t->DefineStringToken(key + 2, "\"", "\"").SetEscapeSymbol(BackSlash);
  return t;
}

// Texts that between them meet every defined first byte, each in a different order.
std::vector<std::string> texts() {
  std::vector<std::string> out;
  for (int shift = 0; shift < kThreads; ++shift) {
    std::string text;
    for (int i = 0; i < 26; ++i) {
      const char first = static_cast<char>('a' + (i + shift * 3) % 26);
      text += std::string(1, first) + static_cast<char>('a' + (first - 'a' + 1) % 26) + "x || ";
      text += "\"q\\\"" + std::to_string(i) + "\" ::" + std::to_string(i * shift) + " ";
    }
    out.push_back(text);
  }
  return out;
}

TEST(Concurrency, FreshTokenizerScansOnManyThreadsAtOnce) {
  const std::vector<std::string> inputs = texts();
  const auto reference = configured();
  std::vector<std::vector<Scanned>> expected;
  for (const std::string& text : inputs) expected.push_back(scanAll(*reference, text));

  constexpr int kFreshTokenizers = 30;
  for (int round = 0; round < kFreshTokenizers; ++round) {
    const auto shared = configured();
    std::vector<int> wrong(kThreads, 0);
    pipette::testing::onThreadsAtOnce(kThreads, [&](int thread) {
      // Each thread starts with its own text, so that the threads meet the first bytes in
      // different orders, and then scans all of them.
      for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::size_t which = (i + static_cast<std::size_t>(thread)) % inputs.size();
        if (scanAll(*shared, inputs[which]) != expected[which]) ++wrong[thread];
      }
    });
    for (int thread = 0; thread < kThreads; ++thread) {
      EXPECT_EQ(wrong[thread], 0) << "round " << round << ", thread " << thread;
    }
  }
}

// Many scans at once on one configuration take tokens from its pool and give them back; a
// stream may be closed on another thread than the one that scanned it.
TEST(Concurrency, SharedPoolServesScansOnManyThreads) {
  const auto shared = configured();
  const std::vector<std::string> inputs = texts();
  const std::vector<Scanned> expected = scanAll(*shared, inputs[0]);
  constexpr int kScans = 200;
  std::vector<int> wrong(kThreads, 0);
  std::vector<Stream> handedOver(kThreads);
  pipette::testing::onThreadsAtOnce(kThreads, [&](int thread) {
    for (int i = 0; i < kScans; ++i) {
      if (scanAll(*shared, inputs[0]) != expected) ++wrong[thread];
    }
    handedOver[static_cast<std::size_t>(thread)] = shared->ParseString(inputs[0]);
  });
  for (int thread = 0; thread < kThreads; ++thread) {
    EXPECT_EQ(wrong[thread], 0) << "thread " << thread;
    Stream& stream = handedOver[static_cast<std::size_t>(thread)];
    EXPECT_EQ(stream.Len(), static_cast<std::int64_t>(expected.size()));
    stream.Close();
  }
  EXPECT_EQ(scanAll(*shared, inputs[0]), expected);
}

// The smallest shared configuration: one word and a string kind, scanned by every thread at
// once, many times over.
TEST(Concurrency, OneTokenizerScansFromSeveralThreadsAtOnce) {
  auto t = Tokenizer::New();
  t->DefineTokens(1, {"|"}).DefineStringToken(3, "\"", "\"");
  std::vector<int> failures(kThreads, 0);
  pipette::testing::onThreadsAtOnce(kThreads, [&](int thread) {
    for (int round = 0; round < 2000; ++round) {
      Stream s = t->ParseString("a | \"b c\" | 42 | x");
      if (s.Len() != 7 || s.Current()->value != "a") ++failures[thread];
    }
  });
  for (const int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
}  // namespace pipette::tokenizer
