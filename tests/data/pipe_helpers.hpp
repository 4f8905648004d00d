// Test helpers: evaluate a pipe and describe its outcome in one line that reads well in tables.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

#include "pipette/data/pipe.hpp"
#include "pipette/data/transformer.hpp"
#include "pipette/data/vocabulary.hpp"

namespace pipette::data {

// GoogleTest prints values through this.
inline void PrintTo(const Value& v, std::ostream* os) {
  *os << to_string(v.kind()) << " " << to_string(v);
}

namespace testing {

// The outcome of a pipe: "KIND TEXT" (e.g. "int64 42", "string bATEST", "nil <nil>") or
// "error: MESSAGE".
inline std::string describe(const Result& r) {
  if (!r.ok()) return "error: " + std::string(r.message());
  return std::string(to_string(r.value().kind())) + " " + to_string(r.value());
}

// An evaluation in one line: the result, the error's code, offset and place, and every
// warning's.
inline std::string describe(const Evaluation& e) {
  std::string text = describe(e.result);
  if (!e.ok()) {
    text += " | " + std::string(to_string(e.code())) + " @" +
            std::to_string(e.result.error()->offset) + " #" + std::to_string(e.failedCommand) +
            " " + std::to_string(e.failedOffset) + "+" + std::to_string(e.failedLength);
  }
  for (const Diagnostic& w : e.warnings) {
    text += " | warning " + w.message + " #" + std::to_string(w.command);
  }
  return text;
}

// Evaluates `pipe` over `dataset` with a new Transformer and describes the outcome.
inline std::string run(std::string_view pipe, AnyMap dataset = {}) {
  Transformer t = NewTransformer(std::move(dataset));
  return describe(t.Transform(pipe));
}

// A row of a pipe table: the pipe and the described outcome it must have.
struct PipeCase {
  std::string_view pipe;
  std::string_view expected;
  friend void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.pipe; }
};

// Every command word (the first of each group) with arguments of every token kind, after each
// pipe of `values` that makes a value over `dataset`: each evaluation gives a value or an error
// with a message and a code, and none reaches undefined behaviour (the sanitizer build runs these
// sweeps).
inline void expectEveryCommandAnswers(std::initializer_list<std::string_view> values,
                                      const AnyMap& dataset) {
  static constexpr std::string_view kArgumentLists[] = {
      "",       ":7",         ":0",   ":2.5",   ":abc",     R"(:"q")", R"(:"")",
      ":1e400", ":1e30",      ":add", ":-",     ":nan",     ":inf",    R"(:"-2")",
      ":400",   R"(:"-400")", ":1:2", ":1:2:3", ":true:a:b"};
  for (const CommandGroup& group : commandGroups()) {
    for (std::string_view value : values) {
      for (std::string_view args : kArgumentLists) {
        std::string pipe(value);
        pipe += " | ";
        pipe += group.words[0];
        pipe += args;
        Transformer t = NewTransformer(dataset);
        const Result r = t.Transform(pipe);
        EXPECT_NE(describe(r), "error: ") << pipe;
        // Every error of a built-in command says its kind (Other is a caller's).
        EXPECT_TRUE(r.ok() || r.code() != ErrorCode::Other) << pipe << ": " << r.message();
      }
    }
  }
}

}  // namespace testing
}  // namespace pipette::data
