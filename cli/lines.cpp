#include "cli/lines.hpp"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cli/exit_status.hpp"
#include "cli/line_reader.hpp"
#include "cli/parallel_lines.hpp"
#include "cli/record_evaluator.hpp"

namespace pipette::cli {

bool isBlankLine(const Line& line) noexcept {
  if (line.dropped != Dropped::kNo) return false;
  for (const char c : line.text) {
    if (c != ' ' && c != '\t' && c != '\r') return false;
  }
  return true;
}

void writeRecords(std::string& output, std::vector<RecordMessage>& messages, Writer& out,
                  Writer& err) {
  std::size_t written = 0;
  for (const RecordMessage& message : messages) {
    // Standard output up to the record, then its message: both streams stay in order.
    out.append(std::string_view(output).substr(written, message.outputMark - written));
    written = message.outputMark;
    out.flush();
    err.append(message.text);
    err.flush();
  }
  out.append(std::string_view(output).substr(written));
  output.clear();
  messages.clear();
}

namespace {

// The records one after another on this thread, each written as soon as it is evaluated.
int runSequentially(LineReader& reader, const LinesPipe& pipe, OutputForm form, Writer& out,
                    Writer& err, bool& anyFailed) {
  RecordEvaluator evaluator(pipe, form);
  std::vector<RecordMessage> messages;
  Line line;
  std::uint64_t number = 0;
  while (!out.failed() && reader.next(line)) {
    ++number;
    if (isBlankLine(line)) continue;
    // The record's line goes straight into the output buffer; a record with messages has them
    // written after the output before it.
    std::string& buffered = out.buffer();
    const std::size_t before = buffered.size();
    if (!evaluator.run(number, line, buffered, messages)) anyFailed = true;
    if (evaluator.lost()) throw std::bad_alloc();  // the tool ends with "out of memory"
    if (!messages.empty()) {
      std::string record = buffered.substr(before);
      buffered.resize(before);
      for (RecordMessage& message : messages) message.outputMark = 0;
      writeRecords(record, messages, out, err);
    }
    out.maybeFlush();
  }
  return kExitOk;
}

}  // namespace

int runLines(int fd, std::string_view inputName, const LinesPipe& pipe, OutputForm form,
             unsigned jobs, Writer& out, Writer& err) {
  // Before a read that would wait, what is buffered goes out (the parallel mode hands its
  // records over instead).
  LineReader reader(fd, [&out] {
    if (out.pending()) out.flush();
  });
  bool anyFailed = false;
  if (jobs <= 1 || !runInParallel(reader, pipe, form, jobs, out, err, anyFailed)) {
    runSequentially(reader, pipe, form, out, err, anyFailed);
  }
  out.flush();
  if (reader.error() != 0) {
    err.append("pipette: cannot read " + std::string(inputName) + ": " +
               std::strerror(reader.error()) + "\n");
    err.flush();
    return kExitTrouble;
  }
  if (out.failed() && !out.closed()) return kExitTrouble;
  return anyFailed ? kExitFailed : kExitOk;
}

}  // namespace pipette::cli
