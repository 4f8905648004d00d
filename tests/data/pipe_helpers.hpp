// Test helpers: evaluate a pipe and describe its outcome in one line that reads well in tables.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "pipette/data/transformer.hpp"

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

}  // namespace testing
}  // namespace pipette::data
