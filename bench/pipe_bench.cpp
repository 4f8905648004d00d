// Compiled pipes: compiling the driver's pipe, evaluating it compiled beside Transform and the
// direct chain of calls (transform_bench.cpp), a caller's command beside the built-in one of the
// same work, and evaluations over one shared dataset on 1 to 8 threads, compiled and through
// Transform, to show how they scale.
#include <benchmark/benchmark.h>

#include <memory>
#include <string_view>

#include "pipette/data/commands.hpp"
#include "pipette/data/pipe.hpp"
#include "pipette/data/text/unicode.hpp"
#include "pipette/data/transformer.hpp"

namespace {

using pipette::data::AnyMap;
using pipette::data::Compile;
using pipette::data::Pipe;
using pipette::data::Value;

constexpr std::string_view kDriverPipe = "static:AtEst | strtolower | strtoupper | prefix:b | md5";
constexpr std::string_view kSharedPipe = "index:name | strtolower | strtoupper | prefix:b";

void BM_CompileDriverPipe(benchmark::State& state) {
  for (auto _ : state) {
    pipette::data::Compilation c = Compile(kDriverPipe);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_CompileDriverPipe);

void BM_EvaluateCompiledDriverPipe(benchmark::State& state) {
  const Pipe pipe = *Compile(kDriverPipe).pipe;
  const Value dataset = AnyMap{};
  for (auto _ : state) {
    pipette::data::Evaluation e = pipe.Evaluate(dataset);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_EvaluateCompiledDriverPipe);

// A caller's command against the built-in command of the same work: the same upper-casing,
// through the command table or through a caller's function.
void BM_EvaluateBuiltinUpper(benchmark::State& state) {
  const Pipe pipe = *Compile("static:AtEst | toupper").pipe;
  const Value dataset = AnyMap{};
  for (auto _ : state) {
    pipette::data::Evaluation e = pipe.Evaluate(dataset);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_EvaluateBuiltinUpper);

void BM_EvaluateUserUpper(benchmark::State& state) {
  pipette::data::Commands commands;
  (void)commands.Define(
      {.words = {"shout"},
       .kinds = pipette::data::Kinds::String(),
       .function = [](const Value& current, std::span<const Value>) -> pipette::data::Result {
         return Value(pipette::data::toUpper(current.asString()));
       }});
  const Pipe pipe = *Compile("static:AtEst | shout", commands).pipe;
  const Value dataset = AnyMap{};
  for (auto _ : state) {
    pipette::data::Evaluation e = pipe.Evaluate(dataset);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_EvaluateUserUpper);

// The dataset every thread reads.
const std::shared_ptr<const AnyMap>& sharedDataset() {
  static const auto* const dataset =
      new std::shared_ptr<const AnyMap>(std::make_shared<const AnyMap>(
          AnyMap{{"name", "AtEst"}, {"n", 41}, {"tags", pipette::data::Strings{"a", "b"}}}));
  return *dataset;
}

// One compiled pipe and one dataset, shared by every thread.
void BM_EvaluateCompiledSharedDataset(benchmark::State& state) {
  static const Pipe* const pipe = new Pipe(*Compile(kSharedPipe).pipe);
  static const Value* const dataset = new Value(sharedDataset());
  for (auto _ : state) {
    pipette::data::Evaluation e = pipe->Evaluate(*dataset);
    benchmark::DoNotOptimize(e);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateCompiledSharedDataset)->ThreadRange(1, 8)->UseRealTime();

// Transform over one shared dataset: each thread has its Transformer, as a Transformer is used
// by one thread at a time.
void BM_TransformSharedDataset(benchmark::State& state) {
  pipette::data::Transformer t = pipette::data::NewTransformer(sharedDataset());
  for (auto _ : state) {
    pipette::data::Result r = t.Transform(kSharedPipe);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TransformSharedDataset)->ThreadRange(1, 8)->UseRealTime();

}  // namespace
