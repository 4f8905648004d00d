// Pipe::EvaluateJSON against the lines mode, record by record on one thread: the lines mode's
// evaluator (the tool's own, over a line with its padding, writing the output line) beside
// EvaluateJSON with the thread's reader, with a reader of the caller's over padded text, and the
// batch form, over the records of bench/gen_cli_lines.py. The rows report the time of one
// record; the lines mode's row is the one the others are measured against.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/lines/program.hpp"
#include "cli/lines/record_evaluator.hpp"
#include "pipette/data/pipe.hpp"
#include "pipette/data/record_reader.hpp"

namespace {

using pipette::data::Evaluation;
using pipette::data::Pipe;
using pipette::data::RecordReader;

constexpr std::string_view kNames[] = {"AtEst", "BeTa", "GammaRay", "dElTa", "Epsilon"};
constexpr std::size_t kRecords = 1000;

// The records, one after another in one buffer as the line reader holds them, each followed by
// its line feed; the padding after the last.
struct Records {
  std::string bytes;
  std::vector<std::string_view> lines;
};

const Records& records() {
  static const Records made = [] {
    Records r;
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < kRecords; ++i) {
      starts.push_back(r.bytes.size());
      r.bytes +=
          "{\"name\":\"" + std::string(kNames[i % 5]) + "\",\"n\":" + std::to_string(i) + "}\n";
    }
    const std::size_t end = r.bytes.size();
    r.bytes.append(RecordReader::kPadding, '\0');
    for (std::size_t i = 0; i < kRecords; ++i) {
      const std::size_t next = i + 1 < kRecords ? starts[i + 1] : end;
      r.lines.emplace_back(r.bytes.data() + starts[i], next - starts[i] - 1);
    }
    return r;
  }();
  return made;
}

// The pipes: one that reads one member, and one that reads the whole record.
constexpr std::string_view kPipes[] = {"index:name | strtolower", "isnull | not"};

Pipe pipeOf(const benchmark::State& state) {
  return *pipette::data::Compile(kPipes[state.range(0)]).pipe;
}

void BM_LinesModeRecord(benchmark::State& state) {
  const Pipe pipe = pipeOf(state);
  pipette::cli::LinesProgram program;
  program.pipe = pipette::cli::LinesPipe{&pipe, std::string(kPipes[state.range(0)]), ""};
  pipette::cli::RecordEvaluator evaluator(program);
  std::string out;
  std::vector<pipette::cli::RecordMessage> messages;
  pipette::cli::LinesCounts counts;
  std::size_t i = 0;
  for (auto _ : state) {
    const pipette::cli::Line line{records().lines[i], pipette::cli::Dropped::kNo};
    evaluator.run({"", i + 1}, line, out, messages, counts);
    out.clear();
    messages.clear();
    i = (i + 1) % kRecords;
  }
}

void BM_EvaluateJSON(benchmark::State& state) {
  const Pipe pipe = pipeOf(state);
  std::size_t i = 0;
  for (auto _ : state) {
    Evaluation e = pipe.EvaluateJSON(records().lines[i]);
    benchmark::DoNotOptimize(e);
    i = (i + 1) % kRecords;
  }
}

void BM_EvaluateJSONOwnReaderPadded(benchmark::State& state) {
  const Pipe pipe = pipeOf(state);
  RecordReader reader;
  std::size_t i = 0;
  for (auto _ : state) {
    Evaluation e = pipe.EvaluateJSON(records().lines[i], reader, true);
    benchmark::DoNotOptimize(e);
    i = (i + 1) % kRecords;
  }
}

// One call per batch of all the records; the time per record.
void BM_EvaluateJSONBatch(benchmark::State& state) {
  const Pipe pipe = pipeOf(state);
  std::vector<Evaluation> out(kRecords);
  for (auto _ : state) {
    benchmark::DoNotOptimize(pipe.EvaluateJSONBatch(records().lines, out));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRecords));
}

BENCHMARK(BM_LinesModeRecord)->DenseRange(0, 1);
BENCHMARK(BM_EvaluateJSON)->DenseRange(0, 1);
BENCHMARK(BM_EvaluateJSONOwnReaderPadded)->DenseRange(0, 1);
BENCHMARK(BM_EvaluateJSONBatch)->DenseRange(0, 1);

}  // namespace
