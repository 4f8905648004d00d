// A caller's command set at scale: n definitions in a row and the first compilation after them
// (which builds the set), and n compilations that each meet one unknown word, so that each asks
// the set of n words for its closest word. Both should grow about as n does.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "pipette/data/commands.hpp"
#include "pipette/data/pipe.hpp"

namespace {

using pipette::data::Commands;
using pipette::data::Compile;
using pipette::data::Result;
using pipette::data::Value;

// The i-th word: five letters drawn from i, then i in base 26 (so every word is different), as
// varied as the words of a real vocabulary are.
std::string wordOf(std::size_t i) {
  std::uint64_t state = i * 0x9E3779B97F4A7C15U + 1;
  std::string word;
  for (int j = 0; j < 5; ++j) {
    state = state * 6364136223846793005U + 1442695040888963407U;
    word += static_cast<char>('a' + (state >> 33) % 26);
  }
  for (std::size_t rest = i;; rest /= 26) {
    word += static_cast<char>('a' + rest % 26);
    if (rest < 26) break;
  }
  return word;
}

void defineAll(Commands& commands, std::size_t n) {
  const auto same = [](const Value& current, std::span<const Value>) -> Result { return current; };
  for (std::size_t i = 0; i < n; ++i) {
    if (!commands.Define({.words = {wordOf(i)}, .function = same}).ok()) std::abort();
  }
}

void BM_DefineManyThenCompile(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string pipe = "static:a | " + wordOf(n - 1);
  for (auto _ : state) {
    Commands commands;
    defineAll(commands, n);
    if (!Compile(pipe, commands).ok()) std::abort();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_DefineManyThenCompile)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond);

// Half of the unknown words are a defined word with one letter changed (each gets a hint), half
// are words of their own (none does). The set is made afresh every round, so that its index of
// words is built inside the timing too.
void BM_SuggestForManyUnknownWords(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<std::string> pipes;
  for (std::size_t i = 0; i < n; ++i) {
    std::string typed = i % 2 == 0 ? wordOf(i) : "q" + wordOf(i + n) + "q";
    typed[2] = typed[2] == 'x' ? 'y' : 'x';
    pipes.push_back("static:a | " + typed);
  }
  std::size_t hints = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Commands commands;
    defineAll(commands, n);
    if (!Compile("static:a", commands).ok()) std::abort();
    state.ResumeTiming();
    for (const std::string& pipe : pipes) {
      const pipette::data::Compilation c = Compile(pipe, commands);
      if (c.ok()) std::abort();
      hints += c.diagnostics.front().message.find("did you mean") != std::string::npos ? 1 : 0;
    }
  }
  state.counters["hinted"] =
      static_cast<double>(hints) / static_cast<double>(state.iterations() * state.range(0));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_SuggestForManyUnknownWords)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
