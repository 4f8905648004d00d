// Pipes over a caller's dataset view: the same result, error and warnings as Evaluate over the
// map the view stands for; only what the pipe reads is asked of the view; what the view throws
// is an error that keeps the exception; batches of views fill their span.
#include <gtest/gtest.h>

#include <deque>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pipette/data/commands.hpp"
#include "pipette/data/dataset_view.hpp"
#include "pipette/data/pipe.hpp"
#include "tests/data/pipe_helpers.hpp"

namespace pipette::data {
namespace {

using testing::describe;

// The view of a map with string keys, its members found in place; whole() is the default, built
// of keys() and find().
class MapView : public DatasetView {
 public:
  explicit MapView(const Map& map) : map_(map) {}
  const Value* find(std::string_view key) const override {
    const auto it = map_.find(key);
    return it != map_.end() ? &it->second : nullptr;
  }
  std::vector<std::string> keys() const override {
    std::vector<std::string> keys;
    for (const auto& entry : map_) keys.push_back(entry.first);
    return keys;
  }

 private:
  const Map& map_;
};

// The view of a map with keys of any kind (string keys only), which hands over its map whole.
class AnyMapView : public DatasetView {
 public:
  explicit AnyMapView(Value map) : map_(std::move(map)) {}
  const Value* find(std::string_view key) const override {
    const auto it = map_.asAnyMap().find(key);
    return it != map_.asAnyMap().end() ? &it->second : nullptr;
  }
  std::vector<std::string> keys() const override {
    std::vector<std::string> keys;
    for (const auto& entry : map_.asAnyMap()) keys.emplace_back(entry.first.asString());
    return keys;
  }
  Value whole() const override { return map_; }

 private:
  Value map_;
};

AnyMap withAnyKeys(const Map& map) {
  AnyMap any;
  for (const auto& [key, value] : map) any.emplace(Value(key), value);
  return any;
}

// Caller's commands: one that reads a map whole, one that serves maps with string keys only,
// one that serves strings alone.
Commands callerCommands() {
  Commands commands;
  EXPECT_TRUE(commands
                  .Define({.words = {"size"},
                           .kinds = Kinds::Map(),
                           .function = [](const Value& v, std::span<const Value>) -> Result {
                             return Value(v.isMap() ? v.asMap().size() : v.asAnyMap().size());
                           }})
                  .ok());
  EXPECT_TRUE(commands
                  .Define({.words = {"keyed"},
                           .kinds = Kinds::Of({Kind::Map}),
                           .function = [](const Value&, std::span<const Value>) -> Result {
                             return Value("string keys");
                           }})
                  .ok());
  EXPECT_TRUE(commands
                  .Define({.words = {"shout"},
                           .kinds = Kinds::String(),
                           .function = [](const Value& v, std::span<const Value>) -> Result {
                             return Value(std::string(v.asString()) + "!");
                           }})
                  .ok());
  return commands;
}

const std::vector<std::string_view> kPipes = {
    "",
    "index:name | strtolower | prefix:b",
    "index:n | add:1",
    "index:missing | isnull",
    "index:missing",
    "index:none | isnull",
    "index:tags | index:1",
    "index:tags | index:5",
    "index:inner | index:x",
    "index:inner | tojson",
    "index:n | index:name",
    "index:name | divide:2",
    "index:name | shout",
    "index:name | size",
    "static:x",
    "static:7 | add:1 | index:a",
    "isnull",
    "isnull | not",
    "tojson",
    "tojson | length",
    "strtolower",
    "add:1",
    "size",
    "keyed",
    "shout",
    "size | index:x",
};

const std::vector<Map> kDatasets = {
    {{"name", "AtEst"},
     {"n", Value::Uint8(200)},
     {"tags", List{"a", "b"}},
     {"none", nullptr},
     {"inner", Map{{"x", 1.5}}}},
    {},
    {{"name", "caf\xc3\xa9"}, {"n", Value::Int64(-3)}, {"", "empty key"}},
    {{"name", List{}}, {"inner", Strings{"s"}}, {"tags", Value::Int8(4)}},
};

TEST(EvaluateView, GivesWhatEvaluateGivesOverTheMapItStandsFor) {
  const Commands commands = callerCommands();
  for (const std::string_view text : kPipes) {
    const Compilation compiled = Compile(text, commands);
    ASSERT_TRUE(compiled.ok()) << text;
    const Pipe& pipe = *compiled.pipe;
    for (const Map& map : kDatasets) {
      SCOPED_TRACE(::testing::Message() << text << " over " << to_string(Value(map)));
      EXPECT_EQ(describe(pipe.Evaluate(MapView(map))), describe(pipe.Evaluate(Value(map))));
      // A view that hands over a map with keys of any kind is that map: `keyed` refuses it.
      const Value any = withAnyKeys(map);
      EXPECT_EQ(describe(pipe.Evaluate(AnyMapView(any))), describe(pipe.Evaluate(any)));
    }
  }
  // Two that tell the kinds apart, beside the rows above.
  const Pipe keyed = *Compile("keyed", commands).pipe;
  EXPECT_EQ(describe(keyed.Evaluate(MapView(kDatasets[0]))), "string string keys");
  EXPECT_EQ(describe(keyed.Evaluate(AnyMapView(withAnyKeys(kDatasets[0])))),
            "error: keyed is not a valid command for value of type map | invalid_command @0 #1 "
            "0+5");
}

// A view that converts a member only when it is asked for, as a binding does, and says what it
// was asked.
class CountingView : public DatasetView {
 public:
  explicit CountingView(std::vector<std::string>& asked) : asked_(asked) {}
  const Value* find(std::string_view key) const override {
    asked_.push_back("find " + std::string(key));
    for (const auto& [name, text] : kSource) {
      if (name == key) return &converted_.emplace_back(std::string(text));
    }
    return nullptr;
  }
  std::vector<std::string> keys() const override {
    asked_.emplace_back("keys");
    return {"name", "n"};
  }

 private:
  static constexpr std::pair<std::string_view, std::string_view> kSource[] = {{"name", "AtEst"},
                                                                              {"n", "41"}};
  std::vector<std::string>& asked_;
  mutable std::deque<Value> converted_;  // what find handed out; gone with the view
};

TEST(EvaluateView, AsksForWhatThePipeReadsAndNothingElse) {
  const Commands commands = callerCommands();
  struct Case {
    std::string_view pipe;
    std::string_view asked;
    std::string_view outcome;
  };
  const Case cases[] = {
      {"index:name | strtolower", "find name", "string atest"},
      {"index:missing | isnull", "find missing", "bool true | warning index not found: missing #1"},
      {"index:name | shout | index:x", "find name",
       "error: invalid index command | invalid_argument @0 #3 21+7"},
      {"static:x | strtoupper", "", "string X"},
      {"isnull | not", "", "bool true"},
      {"strtolower", "",
       "error: strtolower is not a valid command for value of type map | invalid_command @0 #1 "
       "0+10"},
      {"shout", "",
       "error: shout is not a valid command for value of type map | invalid_command "
       "@0 #1 0+5"},
      {"tojson", "keys, find name, find n", R"(string {"n":"41","name":"AtEst"})"},
      {"size", "keys, find name, find n", "uint64 2"},
      {"", "keys, find name, find n", "map map[n:41 name:AtEst]"},
  };
  for (const Case& c : cases) {
    const Pipe pipe = *Compile(c.pipe, commands).pipe;
    std::vector<std::string> asked;
    // The view, and what it converted, are gone before the evaluation is read: it keeps none
    // of them.
    const Evaluation e = pipe.Evaluate(CountingView(asked));
    std::string list;
    for (const std::string& call : asked) list += (list.empty() ? "" : ", ") + call;
    EXPECT_EQ(list, c.asked) << c.pipe;
    EXPECT_EQ(describe(e), c.outcome) << c.pipe;
  }
}

// A binding's own exception, of no standard type.
struct BindingError {
  int id;
};

// A view whose conversions fail: find throws `thrown`, keys a standard exception.
class FailingView : public DatasetView {
 public:
  explicit FailingView(std::exception_ptr thrown) : thrown_(std::move(thrown)) {}
  const Value* find(std::string_view) const override { std::rethrow_exception(thrown_); }
  std::vector<std::string> keys() const override { throw std::runtime_error("row gone"); }

 private:
  std::exception_ptr thrown_;
};

TEST(EvaluateView, WhatTheViewThrowsFailsTheEvaluationAndIsKept) {
  const Pipe member = *Compile("index:a | strtoupper").pipe;
  const Evaluation own = member.Evaluate(FailingView(std::make_exception_ptr(BindingError{7})));
  EXPECT_EQ(describe(own), "error: unexpected exception | other @0 #0 0+0");
  ASSERT_TRUE(own.exception);
  try {
    std::rethrow_exception(own.exception);
  } catch (const BindingError& e) {
    EXPECT_EQ(e.id, 7);
  } catch (...) {
    ADD_FAILURE() << "another exception came back";
  }

  const Evaluation whole =
      Compile("tojson").pipe->Evaluate(FailingView(std::make_exception_ptr(BindingError{1})));
  EXPECT_EQ(describe(whole), "error: unexpected exception: row gone | other @0 #0 0+0");
  EXPECT_TRUE(whole.exception);

  // Memory running out in the view is out of memory, as anywhere.
  const Evaluation full = member.Evaluate(FailingView(std::make_exception_ptr(std::bad_alloc())));
  EXPECT_EQ(describe(full), "error: out of memory | out_of_memory @0 #0 0+0");
  EXPECT_FALSE(full.exception);
}

TEST(EvaluateBatch, EvaluatesEachViewAndReportsANullOne) {
  const Pipe pipe = *Compile("index:n | add:1").pipe;
  const Map first = {{"n", Value::Int64(1)}};
  const Map second = {{"m", Value::Int64(2)}};
  const MapView a(first);
  const MapView b(second);
  const std::vector<const DatasetView*> views = {&a, nullptr, &b};
  const Evaluation untouched = pipe.Evaluate(Value(Map{{"n", Value::Int64(99)}}));
  std::vector<Evaluation> out(4, untouched);
  EXPECT_EQ(pipe.EvaluateBatch(views, out), 3u);
  EXPECT_EQ(describe(out[0]), describe(pipe.Evaluate(Value(first))));
  EXPECT_EQ(describe(out[1]),
            "error: EvaluateBatch of a null dataset view | invalid_argument @0 #0 0+0");
  EXPECT_EQ(describe(out[2]), describe(pipe.Evaluate(Value(second))));
  EXPECT_EQ(describe(out[3]), describe(untouched));
  std::vector<Evaluation> shorter(2, untouched);
  EXPECT_EQ(pipe.EvaluateBatch(views, shorter), 2u);
}

// Threads evaluating pipes over one view at once: the view is only read, and every path (one
// member, the whole map, nothing) shares nothing else (the Concurrency suites run under
// ThreadSanitizer too).
TEST(Concurrency, ThreadsEvaluateOverOneViewAtOnce) {
  const Map map = kDatasets[0];
  const MapView view(map);
  const Pipe pipes[] = {*Compile("index:name | strtoupper").pipe, *Compile("tojson").pipe,
                        *Compile("static:x | suffix:y").pipe};
  std::vector<std::string> expected;
  for (const Pipe& pipe : pipes) expected.push_back(describe(pipe.Evaluate(Value(map))));
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3000; ++i) {
        const std::size_t which = static_cast<std::size_t>(i + t) % 3;
        if (describe(pipes[which].Evaluate(view)) != expected[which]) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace pipette::data
