// Pipe::EvaluateJSON against the lines mode, record by record on one thread: the lines mode's
// evaluator (the tool's own, over a line with its padding, writing the output line) beside
// EvaluateJSON with the thread's reader, with a reader of the caller's over padded text, and the
// batch form, over the records of bench/gen_cli_lines.py, and the floor of the lines mode's pipes
// (a plain program's work per record). The rows report the time of one record.
#define OPENSSL_SUPPRESS_DEPRECATED  // MD5(): the digest alone, as a plain program calls it
#include <benchmark/benchmark.h>
#include <openssl/md5.h>
#include <simdjson.h>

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

// The pipes: one that reads one member, and one that reads the whole record; then the two pipes
// of the lines mode's benchmark (bench/cli_lines.sh), which BM_FloorRecord does without a pipe.
constexpr std::string_view kPipes[] = {"index:name | strtolower", "isnull | not",
                                       "index:name | tolower", "index:name | strtolower | md5"};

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

// The floor of pipes 2 and 3, as bench/lines_floor.cpp does it: the record read with simdjson's
// On-Demand parser, which finds its member "name" in place; the name lower-cased (ASCII) and, for
// pipe 3, hashed; the result written into the output as a line. No pipe, no Values.
void BM_FloorRecord(benchmark::State& state) {
  const bool md5 = state.range(0) == 3;
  simdjson::ondemand::parser parser;
  std::string out;
  char lower[64];
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string_view line = records().lines[i];
    simdjson::ondemand::document doc;
    std::string_view name;
    if (parser.iterate(line.data(), line.size(), line.size() + simdjson::SIMDJSON_PADDING)
                .get(doc) == simdjson::SUCCESS &&
        doc["name"].get_string().get(name) == simdjson::SUCCESS && name.size() <= sizeof lower) {
      for (std::size_t k = 0; k < name.size(); ++k) {
        const char c = name[k];
        lower[k] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
      }
      if (md5) {
        unsigned char digest[MD5_DIGEST_LENGTH];
        MD5(reinterpret_cast<const unsigned char*>(lower), name.size(), digest);
        static constexpr char kHex[] = "0123456789abcdef";
        for (const unsigned char byte : digest) {
          out.push_back(kHex[byte >> 4]);
          out.push_back(kHex[byte & 15]);
        }
      } else {
        out.append(lower, name.size());
      }
    } else {
      out.append("<nil>");
    }
    out.push_back('\n');
    benchmark::DoNotOptimize(out.data());
    out.clear();
    i = (i + 1) % kRecords;
  }
}

BENCHMARK(BM_LinesModeRecord)->DenseRange(0, 3);
BENCHMARK(BM_EvaluateJSON)->DenseRange(0, 3);
BENCHMARK(BM_EvaluateJSONOwnReaderPadded)->DenseRange(0, 3);
BENCHMARK(BM_EvaluateJSONBatch)->DenseRange(0, 3);
BENCHMARK(BM_FloorRecord)->DenseRange(2, 3);

}  // namespace
