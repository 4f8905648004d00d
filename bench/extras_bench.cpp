// An extra command against a built-in one of the same work, measured in pairs: each iteration
// evaluates both compiled pipes over the same record, alternating batches, so that both see the
// same machine state. The counters give each one's time per evaluation and their ratio
// (extra / built-in); an extra should cost no more than its built-in counterpart.
//   build/release/bench/pipette_bench --benchmark_filter=ExtraVsBuiltin
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string_view>

#include "pipette/data/commands.hpp"
#include "pipette/data/json.hpp"
#include "pipette/data/pipe.hpp"

namespace {

using pipette::data::Commands;
using pipette::data::Compile;
using pipette::data::Pipe;
using pipette::data::Value;

const Value& record() {
  static const Value value =
      pipette::data::ReadJSONDataset(
          R"({"name":"Ann Lee","email":"ann@example.org","ms":1500,"user":{"name":"Ann"}})")
          .value();
  return value;
}

Pipe compiled(std::string_view text, const Commands& commands) {
  auto compilation = Compile(text, commands);
  if (!compilation.ok()) std::abort();
  return *compilation.pipe;
}

// Times `builtin` and `extra` (compiled against the built-in set and the extras) in alternating
// batches.
void pair(benchmark::State& state, std::string_view builtin, std::string_view extra) {
  const Pipe a = compiled(builtin, Commands());
  const Pipe b = compiled(extra, Commands::Extras());
  constexpr int kBatch = 256;
  using Clock = std::chrono::steady_clock;
  Clock::duration timeA{};
  Clock::duration timeB{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(a.Evaluate(record()));
    const auto t1 = Clock::now();
    for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(b.Evaluate(record()));
    const auto t2 = Clock::now();
    timeA += t1 - t0;
    timeB += t2 - t1;
  }
  const double evaluations = static_cast<double>(state.iterations()) * kBatch;
  const double nsA = std::chrono::duration<double, std::nano>(timeA).count() / evaluations;
  const double nsB = std::chrono::duration<double, std::nano>(timeB).count() / evaluations;
  state.counters["builtin_ns"] = nsA;
  state.counters["extra_ns"] = nsB;
  state.counters["ratio"] = nsB / nsA;
}

// A text compared with a text: equals against ==.
void BM_ExtraVsBuiltin_CompareText(benchmark::State& state) {
  pair(state, "index:name | eq:\"Ann Lee\"", "index:name | == \"Ann Lee\"");
}
BENCHMARK(BM_ExtraVsBuiltin_CompareText);

// A nested member: two index commands against one path.
void BM_ExtraVsBuiltin_NestedMember(benchmark::State& state) {
  pair(state, "index:user | index:name", "@user.name");
}
BENCHMARK(BM_ExtraVsBuiltin_NestedMember);

// A text's length against a list's: the length of a text, and of the list split makes (which
// both pipes make first).
void BM_ExtraVsBuiltin_Length(benchmark::State& state) {
  pair(state, "index:email | split:@ | index:0 | length", "index:email | split:@ | length");
}
BENCHMARK(BM_ExtraVsBuiltin_Length);

// A member that may be missing: the built-in way to default it against ??.
void BM_ExtraVsBuiltin_Default(benchmark::State& state) {
  pair(state, "index:level | tojson | replace:null:\"\\\"unknown\\\"\" | fromjson",
       "index:level | ?? unknown");
}
BENCHMARK(BM_ExtraVsBuiltin_Default);

}  // namespace
