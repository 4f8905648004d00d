#include "cli/lines/run.hpp"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/exit_status.hpp"
#include "cli/input/inputs.hpp"
#include "cli/lines/parallel.hpp"
#include "cli/lines/progress.hpp"
#include "cli/lines/record_columns.hpp"
#include "cli/lines/record_evaluator.hpp"
#include "cli/lines/thread_budget.hpp"

namespace pipette::cli {
namespace {

constexpr std::uint32_t kRecordsPerUpdate = 64;

// The records one after another on this thread, each written as soon as it is evaluated.
void runSequentially(LinesInputs& inputs, const LinesProgram& program, Writer& out, Writer& err,
                     LinesCounts& counts, Progress& progress) {
  // Before a read that would wait, what is buffered goes out and the line is brought up to date.
  inputs.setBeforeWait([&] {
    if (out.pending()) out.flush();
    progress.setBytesRead(inputs.bytesRead());
    progress.update(counts);
  });
  RecordEvaluator evaluator(program);
  std::uint32_t sinceUpdate = 0;
  std::vector<RecordMessage> messages;
  const auto record = [&](const Line& line, std::string_view input, std::uint64_t number) {
    // The record's line goes straight into the output buffer; a record with messages has them
    // written after the output before it, and its line stays where it is (it may be most of
    // the memory there is).
    const std::size_t before = out.buffer().size();
    evaluator.run({input, number}, line, out.buffer(), messages, counts);
    if (evaluator.lost()) throw std::bad_alloc();  // the tool ends with "out of memory"
    if (!messages.empty()) {
      out.flushFirst(before);
      for (const RecordMessage& message : messages) {
        err.append(message.text);
        err.flush();
      }
      messages.clear();
      progress.update(counts);  // back in sight under the messages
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
  };
  const auto fault = [&](std::string_view message) {
    out.flush();
    err.append(message);
    err.flush();
  };
  // The lines buffered are taken together, then handed out one by one.
  Lines lines;
  std::size_t input = 0;
  std::uint64_t first = 0;
  std::string faultText;
  bool more = true;
  while (more && !out.failed()) {
    switch (inputs.nextLines(lines, LineReader::kBlockSize, input, first, faultText)) {
      case LinesInputs::Next::kEnd:
      case LinesInputs::Next::kFile:  // files come as their lines: this thread reads them all
        more = false;
        break;
      case LinesInputs::Next::kFault:
        fault(faultText);
        break;
      case LinesInputs::Next::kRecord: {
        const std::string_view name = inputs.locationName(input);  // the same for every line
        forEachLine(lines, [&](const Line& line, std::uint64_t i) {
          if (out.failed()) return false;
          if (line.dropped == Dropped::kNo && isBlankLine(line.text)) return true;  // no record
          record(line, name, first + i);
          return true;
        });
        break;
      }
    }
  }
  inputs.setBeforeWait({});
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
  // The workers, and the thread that writes, as many as the memory limits leave room for: one
  // worker alone is no faster than this thread.
  const unsigned threads = options.jobs <= 1 ? 1 : threadsWithinMemoryLimits(options.jobs + 1);
  const unsigned jobs = threads > 1 ? threads - 1 : 1;
  if (!program.header.empty()) {
    // The names of the columns, before every row.
    std::string row;
    for (std::size_t i = 0; i < program.header.size(); ++i) {
      if (i != 0) row.push_back(cellSeparator(program.columnFormat));
      appendCell(row, program.header[i], program.columnFormat);
    }
    out.append(row + "\n");
  }
  try {
    const std::size_t rangeBytes = options.rangeBytes != 0 ? options.rangeBytes : kChunkBytes;
    if (jobs <= 1 ||
        !runInParallel(inputs, program, jobs, out, err, counts, progress, rangeBytes)) {
      runSequentially(inputs, program, out, err, counts, progress);
    }
  } catch (...) {
    err.setBeforeWrite({});
    out.setBeforeWrite({});
    progress.clear();
    throw;
  }
  std::string aggregateMessages;
  if (program.aggregate != AggregateKind::kNone && !out.failed()) {
    // What the results add up to, once every record is in.
    counts.aggregate.appendResults(program.aggregate, out.buffer(), aggregateMessages,
                                   program.form.json);
  }
  out.flush();
  progress.setBytesRead(inputs.bytesRead());
  err.setBeforeWrite({});
  out.setBeforeWrite({});
  // The warnings counted, then the summary or the statistics of the run.
  std::string end = std::move(aggregateMessages);
  counts.warnings.appendSummary(end, program.style);
  end += progress.finish(counts);
  err.append(end);
  err.flush();
  if (inputs.trouble()) return kExitTrouble;
  if (out.failed() && !out.closed()) return kExitTrouble;
  return counts.failed > 0 ? kExitFailed : kExitOk;
}

}  // namespace pipette::cli
