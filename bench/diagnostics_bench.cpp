// The tool's diagnostics shown for a pipe of one line with a fault in every command: each one
// shows a window of the line around its part, so the time per diagnostic should not grow with
// the line. The rows report the time of showing them all; the complexity row fits it to N.
#include <benchmark/benchmark.h>

#include <string>

#include "cli/diagnostics.hpp"
#include "pipette/data/pipe.hpp"

namespace {

void BM_ShowFaultsOfOneLine(benchmark::State& state) {
  std::string pipe = "static:x";
  for (int64_t i = 0; i < state.range(0); ++i) pipe += " | tolowr";
  const pipette::data::Compilation compiled = pipette::data::Compile(pipe);
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (const pipette::data::Diagnostic& d : compiled.diagnostics) {
      pipette::cli::appendDiagnostic(out, d, pipe, pipette::cli::Style{});
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ShowFaultsOfOneLine)->RangeMultiplier(4)->Range(250, 16000)->Complexity();

}  // namespace
