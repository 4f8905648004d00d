// record_fuzzer: a pipe evaluated over a JSON record by EvaluateJSON, against the whole record
// read by ReadJSONDataset and evaluated by Evaluate.
//
// The input is a pipe and a record, split at the first newline (no newline: the whole input is
// the record of the pipe `index:a`). The target aborts unless, for a pipe that compiles,
//   - EvaluateJSON(record) gives exactly what Evaluate(ReadJSONDataset(record)) gives: the same
//     outcome and message, the same failed command, the same failed lookups in the same order;
//     a record that does not read gives ReadJSONDataset's error in no command;
//   - the same holds with a reader of the caller's own, with the record padded (read where it
//     stands), and in a batch that holds the record twice beside an empty one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.hpp"
#include "pipette/data/json.hpp"
#include "pipette/data/pipe.hpp"
#include "pipette/data/record_reader.hpp"
#include "pipette/data/value.hpp"

namespace {

using pipette::fuzz::check;
using pipette::fuzz::checkEqual;
using pipette::fuzz::describe;
using namespace pipette::data;

// An evaluation in one text: its outcome, its failed command and its failed lookups.
std::string describe(const Evaluation& e) {
  std::string out = describe(e.result) + " #" + std::to_string(e.failedCommand) + " @" +
                    std::to_string(e.failedOffset) + "+" + std::to_string(e.failedLength);
  if (!e.ok()) out += " code " + std::string(to_string(e.code()));
  for (const Diagnostic& w : e.warnings) {
    out += "\n  warning #" + std::to_string(w.command) + ": " + w.message;
  }
  return out;
}

// What EvaluateJSON must give: the whole record read, then evaluated.
Evaluation expectedOver(const Pipe& pipe, std::string_view record) {
  Result read = ReadJSONDataset(record);
  if (!read.ok()) {
    Evaluation failed;
    failed.result = std::move(read);
    return failed;
  }
  return pipe.Evaluate(read.value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string_view pipeText =
      newline == std::string_view::npos ? std::string_view("index:a") : input.substr(0, newline);
  const std::string_view record =
      newline == std::string_view::npos ? input : input.substr(newline + 1);

  const Compilation compiled = Compile(pipeText);
  if (!compiled.ok()) return 0;
  const Pipe& pipe = *compiled.pipe;
  const std::string expected = describe(expectedOver(pipe, record));

  checkEqual(describe(pipe.EvaluateJSON(record)), expected,
             "EvaluateJSON gives what ReadJSONDataset and Evaluate give");
  RecordReader reader;
  checkEqual(describe(pipe.EvaluateJSON(record, reader)), expected,
             "EvaluateJSON with the caller's reader, the same");
  std::string padded(record);
  padded.append(RecordReader::kPadding, '\0');
  checkEqual(
      describe(pipe.EvaluateJSON(std::string_view(padded).substr(0, record.size()), reader, true)),
      expected, "EvaluateJSON over a padded record, the same");

  const std::vector<std::string_view> records{record, std::string_view(), record};
  std::vector<Evaluation> out(records.size());
  check(pipe.EvaluateJSONBatch(records, out, &reader) == records.size(),
        "a batch evaluates every record");
  checkEqual(describe(out[0]), expected, "a batch's first record, the same");
  checkEqual(describe(out[2]), expected, "a batch's record after an empty one, the same");
  checkEqual(describe(out[1]), describe(expectedOver(pipe, std::string_view())),
             "a batch's empty record reads as ReadJSONDataset reads it");
  return 0;
}
