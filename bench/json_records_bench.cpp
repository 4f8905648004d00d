// The record reader of the lines mode on long records, either side of the sizes where it changes
// how it reads them: each row reads one record of about the size in its name, of one of two
// shapes, whole (Read) and for one member (Member, as a leading index reads it). The rows report
// the bytes of text read per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "pipette/data/record_reader.hpp"

namespace {

using pipette::data::RecordReader;

enum class Shape : std::int64_t {
  kLongString,    // {"s":"xxxx...","n":1}: one long member
  kSmallObjects,  // {"items":[{"id":12345,"name":"abcdef","ok":true},...],"n":1}
};

// A record of `size` bytes or a few more, followed by the padding the lines mode leaves after
// every line.
std::string recordOf(std::size_t size, Shape shape) {
  std::string text;
  if (shape == Shape::kLongString) {
    text = "{\"s\":\"" + std::string(size > 16 ? size - 16 : 0, 'x') + "\",\"n\":1}";
  } else {
    text = "{\"items\":[";
    for (std::uint64_t i = 0; text.size() + 64 < size; ++i) {
      if (i > 0) text += ',';
      text += "{\"id\":" + std::to_string(10000 + i % 90000) + ",\"name\":\"abcdef\",\"ok\":true}";
    }
    text += "],\"n\":1}";
  }
  return text;
}

void readRecords(benchmark::State& state, bool member) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const auto shape = static_cast<Shape>(state.range(1));
  std::string text = recordOf(size, shape);
  const std::size_t length = text.size();
  text.append(RecordReader::kPadding, '\0');
  const std::string_view record(text.data(), length);
  RecordReader reader;
  for (auto _ : state) {
    bool found = false;
    const pipette::data::Result result =
        member ? reader.Member(record, shape == Shape::kLongString ? "s" : "items", found, true)
               : reader.Read(record, true);
    if (!result.ok()) state.SkipWithError(std::string(result.message()).c_str());
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

void BM_RecordRead(benchmark::State& state) {
  readRecords(state, false);
}
void BM_RecordMember(benchmark::State& state) {
  readRecords(state, true);
}

// Either side of 1 MiB and of 16 MiB, the two sizes where the reader has changed its way.
void longRecordSizes(benchmark::internal::Benchmark* b) {
  for (const std::int64_t shape : {0, 1}) {
    for (const std::int64_t size :
         {1'048'000, 1'048'576 + 64, 4 << 20, (16 << 20) - 4096, (16 << 20) + 4096, 64 << 20}) {
      b->Args({size, shape});
    }
  }
  b->ArgNames({"bytes", "shape"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_RecordRead)->Apply(longRecordSizes);
BENCHMARK(BM_RecordMember)->Apply(longRecordSizes);

}  // namespace
