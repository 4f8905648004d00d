// Pipes over JSON records and batches: EvaluateJSON gives what Evaluate gives over the dataset
// that ReadJSONDataset reads, with the thread's reader or the caller's, padded or not; a record
// that cannot be read gives the reader's error about no command; batches fill their span.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pipette/data/json.hpp"
#include "pipette/data/pipe.hpp"
#include "pipette/data/record_reader.hpp"
#include "tests/data/pipe_helpers.hpp"

namespace pipette::data {
namespace {

using testing::describe;

// What EvaluateJSON must give: Evaluate over the dataset ReadJSONDataset reads, or the reader's
// error about no command.
std::string expectedOver(const Pipe& pipe, std::string_view record) {
  const Result dataset = ReadJSONDataset(record);
  if (!dataset.ok()) {
    return describe(dataset) + " | " + std::string(to_string(dataset.code())) + " @" +
           std::to_string(dataset.error()->offset) + " #0 0+0";
  }
  return describe(pipe.Evaluate(dataset.value()));
}

const std::vector<std::string_view> kPipes = {
    "index:name | strtolower | prefix:b",
    "index:n | add:1",
    "index:missing | isnull",
    "index:tags | index:1",
    "static:x",
    "index:name | divide:2",
    "tojson",
    "",
    "index:n | index:name",
};

const std::vector<std::string> kRecords = {
    R"({"name":"AtEst","n":41,"tags":["a","b"]})",
    R"({"n":1,"n":"later"})",
    R"(  {}  )",
    R"({"name":"caf\u00e9","n":9223372036854775808})",
    "{\"name\":\"bad \xff byte\"}",
    R"({"name":"x")",
    R"([1,2])",
    R"({"a":1} x)",
    "",
};

TEST(EvaluateJSON, GivesWhatEvaluateGivesOverTheDatasetRead) {
  RecordReader reader;
  for (const std::string_view text : kPipes) {
    const Compilation compiled = Compile(text);
    ASSERT_TRUE(compiled.ok()) << text;
    const Pipe& pipe = *compiled.pipe;
    for (const std::string& record : kRecords) {
      SCOPED_TRACE(::testing::Message() << text << " over " << record);
      const std::string expected = expectedOver(pipe, record);
      EXPECT_EQ(describe(pipe.EvaluateJSON(record)), expected);
      EXPECT_EQ(describe(pipe.EvaluateJSON(record, reader)), expected);
      // Padded: the bytes after the text, whatever they hold, are not read as the record's.
      const std::string buffer = record + "}\"x" + std::string(RecordReader::kPadding, '{');
      const std::string_view inBuffer(buffer.data(), record.size());
      EXPECT_EQ(describe(pipe.EvaluateJSON(inBuffer, true)), expected);
      EXPECT_EQ(describe(pipe.EvaluateJSON(inBuffer, reader, true)), expected);
    }
  }
  // A record that cannot be read: the reader's error, about no command, and nothing evaluated.
  EXPECT_EQ(describe(Compile("index:n | add:1").pipe->EvaluateJSON(R"({"n":x})")),
            "error: json: invalid character 'x' at offset 5 | json_syntax @5 #0 0+0");
}

TEST(EvaluateJSON, ReadsLongRecordsAndManyRecordsWithOneReader) {
  const Pipe pipe = *Compile("index:s | length").pipe;
  const Pipe whole = *Compile("tojson | length").pipe;
  RecordReader reader;
  for (const std::size_t size : {std::size_t{10}, std::size_t{3} << 20, std::size_t{100}}) {
    const std::string record = "{\"s\":\"" + std::string(size, 'x') + "\",\"n\":1}";
    EXPECT_EQ(describe(pipe.EvaluateJSON(record, reader)), "int " + std::to_string(size)) << size;
    EXPECT_EQ(describe(whole.EvaluateJSON(record)), expectedOver(whole, record)) << size;
  }
}

// A pipe that reads one member of each record and one that reads each record whole.
TEST(EvaluateBatch, FillsTheEvaluationsOfTheShorterSpan) {
  for (const std::string_view pipeText : {"index:n | add:1", "tojson"}) {
    SCOPED_TRACE(pipeText);
    const Pipe pipe = *Compile(pipeText).pipe;
    const std::vector<std::string> texts = {R"({"n":1})", R"({"n":"x"})", R"({"m":2})", "[]"};
    std::vector<std::string_view> records(texts.begin(), texts.end());
    std::vector<Value> datasets;
    for (const std::string& text : texts) datasets.push_back(ReadJSONDataset(text).value());
    RecordReader reader;
    for (const std::size_t outSize :
         {std::size_t{0}, std::size_t{2}, std::size_t{4}, std::size_t{6}}) {
      SCOPED_TRACE(::testing::Message() << outSize << " evaluations");
      const std::size_t expectedCount = std::min(outSize, texts.size());
      // The evaluations beyond the count keep what they held.
      const Evaluation untouched = pipe.Evaluate(Value(AnyMap{{Value("n"), Value::Int64(99)}}));
      for (RecordReader* with : {static_cast<RecordReader*>(nullptr), &reader}) {
        std::vector<Evaluation> out(outSize, untouched);
        EXPECT_EQ(pipe.EvaluateJSONBatch(records, out, with), expectedCount);
        for (std::size_t i = 0; i < outSize; ++i) {
          EXPECT_EQ(describe(out[i]),
                    i < expectedCount ? expectedOver(pipe, texts[i]) : describe(untouched))
              << i;
        }
      }
      std::vector<Evaluation> out(outSize, untouched);
      const std::span<const Value> someDatasets(datasets.data(), 3);  // not the array's "[]"
      EXPECT_EQ(pipe.EvaluateBatch(someDatasets, out), std::min(outSize, std::size_t{3}));
      for (std::size_t i = 0; i < outSize; ++i) {
        EXPECT_EQ(describe(out[i]), describe(i < 3 ? pipe.Evaluate(datasets[i]) : untouched)) << i;
      }
    }
  }
}

// Evaluations that the batch writes over held an earlier batch's outcomes: a string result,
// warnings, a failure. Each is replaced whole.
TEST(EvaluateBatch, ReplacesWhatTheEvaluationsHeld) {
  const Pipe pipe = *Compile("index:name | strtolower | md5").pipe;
  const Pipe other = *Compile("index:missing | index:other | toupper").pipe;
  const std::vector<std::string> texts = {R"({"name":"AtEst"})", R"({"name":7})", R"({"n":1})",
                                          R"({"name":"Zz"})", "[1"};
  const std::vector<std::string_view> records(texts.begin(), texts.end());
  std::vector<Evaluation> out;
  for (const std::string_view record : records) out.push_back(pipe.EvaluateJSON(record));
  out[1] = other.Evaluate(Value(AnyMap{}));  // warnings and a failure at command 3
  for (int batch = 0; batch < 3; ++batch) {
    SCOPED_TRACE(batch);
    EXPECT_EQ(pipe.EvaluateJSONBatch(records, out), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      const Evaluation own = pipe.EvaluateJSON(records[i]);
      EXPECT_EQ(describe(out[i]), describe(own)) << i;
      EXPECT_EQ(out[i].failedOffset, own.failedOffset) << i;
    }
    std::rotate(out.begin(), out.begin() + 1, out.end());
  }
}

// Threads, each with the reader of its own that EvaluateJSON keeps for it, over the same pipe
// (the Concurrency suites run under ThreadSanitizer too).
TEST(Concurrency, EvaluateJSONReadsWithEachThreadsOwnReader) {
  const Pipe pipe = *Compile("index:name | strtoupper | suffix:!").pipe;
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&pipe, &wrong, t] {
      for (int i = 0; i < 2000; ++i) {
        const std::string name = "n" + std::to_string(t) + "-" + std::to_string(i);
        // Now and then a long record, which grows the thread's reader and then gives it back.
        const std::string pad = i % 500 == 0 ? std::string(std::size_t{2} << 20, ' ') : "";
        const Evaluation e = pipe.EvaluateJSON("{\"name\":\"" + name + "\"" + pad + "}");
        if (!e.ok() || e.result.value() != Value("N" + name.substr(1) + "!")) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(RecordReader, ReadsAsTheHeaderShows) {
  RecordReader reader;
  const Result record = reader.Read(R"({"name":"AtEst","n":7})");
  EXPECT_EQ(record.value(),
            Value(AnyMap{{Value("name"), Value("AtEst")}, {Value("n"), Value::Int64(7)}}));
  bool found = false;
  EXPECT_EQ(reader.Member(R"({"a":1,"b":[2]})", "b", found).value(), Value(List{Value::Int64(2)}));
  EXPECT_TRUE(found);
  // A reader moved from reads on as a new one.
  RecordReader moved = std::move(reader);
  EXPECT_EQ(describe(moved.Read(R"({"a":1})")), describe(ReadJSONDataset(R"({"a":1})")));
  EXPECT_EQ(describe(reader.Read(R"({"a":1})")),
            describe(ReadJSONDataset(R"({"a":1})")));  // NOLINT
}

}  // namespace
}  // namespace pipette::data
