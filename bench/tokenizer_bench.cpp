// The cost of what every evaluation does before its first command: building the vocabulary and
// scanning the pipe.
#include <benchmark/benchmark.h>

#include <string>

#include "pipette/data/vocabulary.hpp"

namespace {

constexpr std::string_view kDriverPipe = "static:AtEst | strtolower | strtoupper | prefix:b | md5";

void BM_InitTokenizer(benchmark::State& state) {
  for (auto _ : state) {
    auto t = pipette::data::initTokenizer();
    benchmark::DoNotOptimize(t.get());
  }
}
BENCHMARK(BM_InitTokenizer);

// initTokenizer, then ParseString and Close of the driver's pipe, as every evaluation does them;
// the scan's own cost is this less BM_InitTokenizer.
void BM_InitAndScanDriverPipe(benchmark::State& state) {
  for (auto _ : state) {
    auto t = pipette::data::initTokenizer();
    pipette::tokenizer::Stream s = t->ParseString(kDriverPipe);
    benchmark::DoNotOptimize(s.Len());
    s.Close();
  }
}
BENCHMARK(BM_InitAndScanDriverPipe);

// The same scan repeated on one vocabulary, whose pool is then warm.
void BM_ScanDriverPipeWarmPool(benchmark::State& state) {
  auto t = pipette::data::initTokenizer();
  for (auto _ : state) {
    pipette::tokenizer::Stream s = t->ParseString(kDriverPipe);
    benchmark::DoNotOptimize(s.Len());
  }
}
BENCHMARK(BM_ScanDriverPipeWarmPool);

// Linear growth: a pipe of n commands.
void BM_ScanPipeOfCommands(benchmark::State& state) {
  std::string pipe = "static:AtEst";
  for (int i = 0; i < state.range(0); ++i) pipe += " | prefix:b";
  auto t = pipette::data::initTokenizer();
  for (auto _ : state) {
    pipette::tokenizer::Stream s = t->ParseString(pipe);
    benchmark::DoNotOptimize(s.Len());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pipe.size()));
}
BENCHMARK(BM_ScanPipeOfCommands)->Arg(1)->Arg(10)->Arg(100)->Arg(10000);

}  // namespace
