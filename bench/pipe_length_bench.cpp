// The cost of one evaluation as the pipe grows: pipes of 1,000 to 100,000 cheap commands (about
// 11 bytes each, so up to a megabyte), and a megabyte of pipe in one argument or in separators.
// Each row reports bytes per second, which stays flat when the time is linear in the pipe.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "pipette/data/transformer.hpp"

namespace {

// `commands` commands: static, then prefix and substr alternating, each pair taking back what
// the first added.
std::string pipeOfCommands(std::int64_t commands) {
  std::string pipe = "static:a";
  for (std::int64_t i = 1; i < commands; ++i) pipe += i % 2 == 1 ? " | prefix:ab" : " | substr:2";
  return pipe;
}

void evaluate(benchmark::State& state, const std::string& pipe) {
  for (auto _ : state) {
    pipette::data::Transformer t = pipette::data::NewTransformer();
    pipette::data::Result r = t.Transform(pipe);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pipe.size()));
}

void BM_PipeOfCommands(benchmark::State& state) {
  evaluate(state, pipeOfCommands(state.range(0)));
}
BENCHMARK(BM_PipeOfCommands)->RangeMultiplier(10)->Range(1000, 100'000);

// One quoted argument of `bytes` bytes.
void BM_PipeOfOneArgument(benchmark::State& state) {
  evaluate(state, "static:\"" + std::string(static_cast<std::size_t>(state.range(0)), 'x') + "\"");
}
BENCHMARK(BM_PipeOfOneArgument)->RangeMultiplier(10)->Range(10'000, 1'000'000);

// `bytes` separators: as many tokens, and no command.
void BM_PipeOfSeparators(benchmark::State& state) {
  evaluate(state, std::string(static_cast<std::size_t>(state.range(0)), '|'));
}
BENCHMARK(BM_PipeOfSeparators)->RangeMultiplier(10)->Range(10'000, 1'000'000);

}  // namespace
