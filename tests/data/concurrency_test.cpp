// Evaluations on several threads at once: Transformers over one shared dataset, compiled pipes
// shared by many threads, one pipe vocabulary scanning on many threads, and copies of one value
// dropped on many threads. Run under ThreadSanitizer by CI (.ci/run); without it these tests check
// only the results.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pipe_helpers.hpp"
#include "pipette/data/commands.hpp"
#include "pipette/data/pipe.hpp"
#include "pipette/data/vocabulary.hpp"
#include "tests/common/threads.hpp"

namespace pipette::data {
namespace {

using testing::describe;

constexpr int kThreads = 8;

std::shared_ptr<const AnyMap> sharedDataset() {
  return std::make_shared<const AnyMap>(AnyMap{
      {"name", "AtEst"},
      {"n", Value::Uint8(200)},
      {"f", Value::Float32(2.5F)},
      {"tags", Strings{"x", "y", "z"}},
      {"list", List{1, "two", nullptr, Map{{"k", "v"}}}},
      {"user", Map{{"address", Map{{"city", "Zürich"}}}, {"age", Value::Int16(41)}}},
      {"json", R"({"a":[1,2,{"b":"c"}]})"},
  });
}

// Pipes over the shared dataset; two of them miss a key and so append to errors().
constexpr std::string_view kPipes[] = {
    "index:name | strtolower | strtoupper | prefix:b | md5",
    "index:n | add:1 | tostring | suffix:!",
    "index:f | multiply:4 | round | tojson",
    "index:tags | index:2 | ucfirst",
    "index:list | index:3 | tojson",
    R"(index:user | index:"address" | index:city | toupper | sha256)",
    "index:user | tojson | fromjson | index:age",
    "index:json | fromjson | index:a | index:2 | index:b",
    "index:missing | isnull",
    "index:list | index:2 | isnull",
    "static:\"a,b,c\" | split:\",\" | index:1 | strrepeat:3",
};
constexpr std::size_t kMissesPerRound = 2;

TEST(Concurrency, TransformersShareOneDataset) {
  const std::shared_ptr<const AnyMap> dataset = sharedDataset();
  const std::string datasetText = to_string(Value(dataset));
  std::vector<std::string> expected;
  {
    Transformer t = NewTransformer(dataset);
    for (std::string_view pipe : kPipes) expected.push_back(describe(t.Transform(pipe)));
    ASSERT_EQ(t.errors().size(), kMissesPerRound);
  }

  constexpr int kRounds = 100;
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::size_t> recorded(kThreads, 0);
  pipette::testing::onThreadsAtOnce(kThreads, [&](int thread) {
    Transformer t = NewTransformer(dataset);
    for (int round = 0; round < kRounds; ++round) {
      for (std::size_t i = 0; i < std::size(kPipes); ++i) {
        if (describe(t.Transform(kPipes[i])) != expected[i]) ++wrong[thread];
      }
    }
    recorded[thread] = t.errors().size();
  });

  for (int thread = 0; thread < kThreads; ++thread) {
    EXPECT_EQ(wrong[thread], 0) << "thread " << thread;
    EXPECT_EQ(recorded[thread], kRounds * kMissesPerRound) << "thread " << thread;
  }
  EXPECT_EQ(to_string(Value(dataset)), datasetText);
}

// One compiled pipe per pipe, shared by every thread, evaluated over one shared dataset; some
// threads compile their own copies of the same pipes meanwhile, so that compiling and evaluating
// meet on the shared built-in command set.
TEST(Concurrency, CompiledPipesAreSharedByManyThreads) {
  const std::shared_ptr<const AnyMap> dataset = sharedDataset();
  const Value data(dataset);
  const std::string datasetText = to_string(data);
  std::vector<Pipe> pipes;
  std::vector<std::string> expected;
  for (std::string_view pipe : kPipes) {
    Compilation compiled = Compile(pipe);
    ASSERT_TRUE(compiled.ok()) << pipe;
    pipes.push_back(*compiled.pipe);
    expected.push_back(describe(pipes.back().Evaluate(data).result));
  }

  constexpr int kRounds = 100;
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::size_t> missed(kThreads, 0);
  pipette::testing::onThreadsAtOnce(kThreads, [&](int thread) {
    for (int round = 0; round < kRounds; ++round) {
      for (std::size_t i = 0; i < std::size(kPipes); ++i) {
        const bool ownCopy = thread % 2 == 1 && round % 10 == 0;
        const Evaluation e =
            ownCopy ? Compile(kPipes[i]).pipe->Evaluate(data) : pipes[i].Evaluate(data);
        if (describe(e.result) != expected[i]) ++wrong[thread];
        missed[thread] += e.warnings.size();
      }
    }
  });

  for (int thread = 0; thread < kThreads; ++thread) {
    EXPECT_EQ(wrong[thread], 0) << "thread " << thread;
    EXPECT_EQ(missed[thread], kRounds * kMissesPerRound) << "thread " << thread;
  }
  EXPECT_EQ(to_string(data), datasetText);
  EXPECT_EQ(dataset.use_count(), 2);  // this test's and `data`'s: the evaluations only borrowed
}

// A compiled pipe with a caller's commands, shared by many threads: the functions run on all of
// them at once (one counts its calls in an atomic, as such functions must share state).
TEST(Concurrency, CallersCommandsRunOnManyThreadsAtOnce) {
  std::atomic<int> calls{0};
  Commands commands;
  ASSERT_TRUE(
      commands
          .Define({.words = {"count"},
                   .function = [&calls](const Value& current, std::span<const Value>) -> Result {
                     calls.fetch_add(1, std::memory_order_relaxed);
                     return current;
                   }})
          .ok());
  ASSERT_TRUE(
      commands
          .Define({.words = {"wrap"},
                   .kinds = Kinds::String(),
                   .arguments = {{"WITH", ArgKind::Text}},
                   .function = [](const Value& current, std::span<const Value> args) -> Result {
                     std::string out(args[0].asString());
                     out += current.asString();
                     out += args[0].asString();
                     return Value(std::move(out));
                   }})
          .ok());
  const Pipe pipe = *Compile("index:name | count | wrap:\"*\" | toupper | count", commands).pipe;
  const Value data(sharedDataset());
  constexpr int kRounds = 500;
  std::vector<int> wrong(kThreads, 0);
  pipette::testing::onThreadsAtOnce(kThreads, [&](int thread) {
    for (int round = 0; round < kRounds; ++round) {
      if (describe(pipe.Evaluate(data).result) != "string *ATEST*") ++wrong[thread];
    }
  });
  for (int thread = 0; thread < kThreads; ++thread) EXPECT_EQ(wrong[thread], 0);
  EXPECT_EQ(calls.load(), 2 * kThreads * kRounds);
}

// One thread defines commands on a set while the others compile against it, list it and copy
// it: every reader sees the set as it stood before or after each definition, never a half-made
// one, and the words it sees defined work.
TEST(Concurrency, DefineWhileOtherThreadsCompileListAndCopy) {
  constexpr int kDefinitions = 150;
  const auto wordOf = [](int i) { return "echo" + std::to_string(i); };
  Commands commands;
  const std::size_t builtins = commands.List().size();
  std::atomic<int> defined{0};
  std::vector<int> wrong(kThreads, 0);
  pipette::testing::onThreadsAtOnce(kThreads, [&](int thread) {
    if (thread == 0) {
      for (int i = 0; i < kDefinitions; ++i) {
        const Result r = commands.Define(
            {.words = {wordOf(i)},
             .kinds = Kinds::String(),
             .function = [i](const Value& current, std::span<const Value>) -> Result {
               return Value(std::string(current.asString()) + std::to_string(i));
             }});
        if (!r.ok()) ++wrong[thread];
        defined.store(i + 1, std::memory_order_release);
      }
      return;
    }
    for (int round = 0; defined.load(std::memory_order_acquire) < kDefinitions; ++round) {
      const int before = defined.load(std::memory_order_acquire);
      // A word defined before this round compiles; the one after the last defined may or may
      // not, and gives its result when it does.
      const int known = before == 0 ? 0 : (round * 7 + thread) % before;
      for (const int i : {known, before}) {
        const Compilation c = Compile("static:x | " + wordOf(i), commands);
        if (!c.ok()) {
          if (i < before) ++wrong[thread];
          continue;
        }
        if (describe(c.pipe->Evaluate().result) != "string x" + std::to_string(i)) {
          ++wrong[thread];
        }
      }
      const std::vector<CommandInfo> list = commands.List();
      if (list.size() < builtins + static_cast<std::size_t>(before) ||
          list.size() > builtins + kDefinitions) {
        ++wrong[thread];
      }
      for (std::size_t k = builtins; k < list.size(); ++k) {
        if (list[k].words.front() != wordOf(static_cast<int>(k - builtins))) ++wrong[thread];
      }
      const Commands copy = commands;
      if (copy.List().size() < list.size()) ++wrong[thread];
    }
  });
  for (int thread = 0; thread < kThreads; ++thread) EXPECT_EQ(wrong[thread], 0) << thread;
  EXPECT_EQ(commands.List().size(), builtins + kDefinitions);
  EXPECT_EQ(describe(Compile("static:y | echo3 | echo149", commands).pipe->Evaluate().result),
            "string y3149");
}

// The keys of every token of `pipe`, scanned with `parser`.
std::vector<TokenKey> keysOf(tokenizer::Tokenizer& parser, std::string_view pipe) {
  std::vector<TokenKey> keys;
  tokenizer::Stream stream = parser.ParseString(pipe);
  for (; stream.IsValid(); stream.GoNext()) keys.push_back(stream.Current()->key);
  return keys;
}

// All threads start scanning on a fresh vocabulary at once, so that the first scans of a new
// configuration meet on many threads.
TEST(Concurrency, OnePipeVocabularyScansOnManyThreads) {
  const auto reference = initTokenizer();
  std::vector<std::vector<TokenKey>> expected;
  for (std::string_view pipe : kPipes) expected.push_back(keysOf(*reference, pipe));

  constexpr int kFreshVocabularies = 20;
  for (int round = 0; round < kFreshVocabularies; ++round) {
    const auto shared = initTokenizer();
    std::vector<int> wrong(kThreads, 0);
    pipette::testing::onThreadsAtOnce(kThreads, [&](int thread) {
      // Each thread begins with a different pipe, so that different first bytes are met first.
      for (std::size_t i = 0; i < std::size(kPipes); ++i) {
        const std::size_t p = (i + static_cast<std::size_t>(thread)) % std::size(kPipes);
        if (keysOf(*shared, kPipes[p]) != expected[p]) ++wrong[thread];
      }
    });
    for (int thread = 0; thread < kThreads; ++thread) {
      EXPECT_EQ(wrong[thread], 0) << "round " << round << ", thread " << thread;
    }
  }
}

// Copies of one nested value, each read and then dropped on its own thread while the original
// goes too: whichever thread drops the last copy takes the nested containers apart.
TEST(Concurrency, CopiesOfOneNestedValueAreDroppedOnManyThreads) {
  constexpr int kRounds = 50;
  for (int round = 0; round < kRounds; ++round) {
    Value nested = "leaf";
    for (int depth = 0; depth < 20; ++depth) {
      nested = depth % 2 == 0 ? Value(List{nested, depth}) : Value(Map{{"k", nested}});
    }
    const std::string text = to_string(nested);
    std::vector<Value> copies(kThreads, nested);
    nested = Value();
    std::vector<int> wrong(kThreads, 0);
    pipette::testing::onThreadsAtOnce(kThreads, [&](int thread) {
      Value mine = std::move(copies[static_cast<std::size_t>(thread)]);
      if (to_string(mine) != text) ++wrong[thread];
    });
    for (int thread = 0; thread < kThreads; ++thread) EXPECT_EQ(wrong[thread], 0);
  }
}

}  // namespace
}  // namespace pipette::data
