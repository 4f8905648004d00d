#include "cli/lines.hpp"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cli/exit_status.hpp"
#include "cli/line_reader.hpp"
#include "cli/lines_inputs.hpp"
#include "cli/parallel_lines.hpp"
#include "cli/progress.hpp"
#include "cli/record_evaluator.hpp"
#include "cli/thread_budget.hpp"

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

constexpr std::uint32_t kRecordsPerUpdate = 64;

// The records one after another on this thread, each written as soon as it is evaluated.
void runSequentially(LinesInputs& inputs, const LinesProgram& program, Writer& out, Writer& err,
                     LinesCounts& counts, Progress& progress) {
  RecordEvaluator evaluator(program);
  std::uint32_t sinceUpdate = 0;
  std::vector<RecordMessage> messages;
  Line line;
  std::size_t input = 0;
  std::uint64_t number = 0;
  std::string fault;
  while (!out.failed()) {
    const LinesInputs::Next next = inputs.next(line, input, number, fault);
    if (next == LinesInputs::Next::kEnd) break;
    if (next == LinesInputs::Next::kFault) {
      out.flush();
      err.append(fault);
      err.flush();
      continue;
    }
    if (isBlankLine(line)) continue;
    // The record's line goes straight into the output buffer; a record with messages has them
    // written after the output before it, and its line stays where it is (it may be most of
    // the memory there is).
    const std::size_t before = out.buffer().size();
    evaluator.run({inputs.locationName(input), number}, line, out.buffer(), messages, counts);
    if (evaluator.lost()) throw std::bad_alloc();  // the tool ends with "out of memory"
    if (!messages.empty()) {
      out.flushFirst(before);
      for (const RecordMessage& message : messages) {
        err.append(message.text);
        err.flush();
      }
      messages.clear();
    }
    if (evaluator.lineUnchanged()) {
      out.append(line.text);  // a long one straight from the reader's buffer, without a copy
      out.append("\n");
    }
    out.maybeFlush();
    // The clock is read only every so many records.
    if (++sinceUpdate == kRecordsPerUpdate) {
      sinceUpdate = 0;
      progress.setBytesRead(inputs.bytesRead());
      progress.update(counts);
    }
  }
}

}  // namespace

int runLines(const LinesProgram& program, const LinesInputOptions& options, Writer& out,
             Writer& err, LinesCounts& counts) {
  LinesInputs inputs(options.paths, options.named);
  Progress progress(options.progress, inputs.totalSize());
  if (progress.drawing()) {
    // The line goes off the terminal before anything else is written to it.
    err.setBeforeWrite([&progress] { progress.clear(); });
    if (options.outputIsTerminal) out.setBeforeWrite([&progress] { progress.clear(); });
  }
  // Before a read that would wait, what is buffered goes out and the line is brought up to date
  // (the parallel mode hands its records over instead).
  inputs.setBeforeWait([&] {
    if (out.pending()) out.flush();
    progress.setBytesRead(inputs.bytesRead());
    progress.update(counts);
  });
  // The workers, and the thread that writes, as many as the memory limits leave room for: one
  // worker alone is no faster than this thread.
  const unsigned threads = options.jobs <= 1 ? 1 : threadsWithinMemoryLimits(options.jobs + 1);
  const unsigned jobs = threads > 1 ? threads - 1 : 1;
  try {
    if (jobs <= 1 || !runInParallel(inputs, program, jobs, out, err, counts, progress)) {
      runSequentially(inputs, program, out, err, counts, progress);
    }
  } catch (...) {
    err.setBeforeWrite({});
    out.setBeforeWrite({});
    progress.clear();
    throw;
  }
  out.flush();
  progress.setBytesRead(inputs.bytesRead());
  err.setBeforeWrite({});
  out.setBeforeWrite({});
  err.append(progress.finish(counts));
  err.flush();
  if (inputs.trouble()) return kExitTrouble;
  if (out.failed() && !out.closed()) return kExitTrouble;
  return counts.failed > 0 ? kExitFailed : kExitOk;
}

}  // namespace pipette::cli
