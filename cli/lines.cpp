#include "cli/lines.hpp"

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "cli/diagnostics.hpp"
#include "cli/exit_status.hpp"
#include "cli/line_reader.hpp"
#include "pipette/data/text/json_reader.hpp"
#include "pipette/data/transformer.hpp"

namespace pipette::cli {
namespace {

bool isBlank(std::string_view line) {
  for (const char c : line) {
    if (c != ' ' && c != '\t' && c != '\r') return false;
  }
  return true;
}

// One pass over the records, with the state they share.
class RecordRunner {
 public:
  RecordRunner(const LinesPipe& pipe, OutputForm form, Writer& out, Writer& err)
      : pipe_(pipe), form_(form), out_(out), err_(err) {}

  // Evaluates one line and writes its output line.
  void run(std::uint64_t number, const Line& line) {
    number_ = number;
    switch (line.dropped) {
      case Dropped::kNo:
        break;
      case Dropped::kTooLong:
        return fail("line too long (more than " + std::to_string(LineReader::kMaxLineSize) +
                    " bytes)");
      case Dropped::kOutOfMemory:
        return fail("out of memory");
    }
    // Out of memory part way through: appendResult has left no part of the result behind.
    try {
      evaluate(line.text);
    } catch (const std::bad_alloc&) {
      fail("out of memory");
    } catch (const std::length_error&) {
      fail("out of memory");
    }
  }

  [[nodiscard]] bool anyFailed() const noexcept { return anyFailed_; }

 private:
  void evaluate(std::string_view text) {
    const data::Result record = data::parseJSONDataset(text);
    if (!record.ok()) return fail(record.message());
    if (pipe_.compiled == nullptr) return evaluateLeniently(record.value());
    const data::Evaluation evaluation = pipe_.compiled->Evaluate(record.value());
    for (const data::Diagnostic& warning : evaluation.warnings) report(warning);
    if (!evaluation.ok()) {
      anyFailed_ = true;
      report(*evaluation.error);
      return writeNil();
    }
    write(evaluation.result.value());
  }

  void evaluateLeniently(const data::Value& record) {
    data::Transformer transformer = data::NewTransformer(record.anyMapPtr());
    const data::Result result = transformer.Transform(pipe_.text);
    for (const data::Error& warning : transformer.errors()) {
      report("warning: ", warning.message);
    }
    if (!result.ok()) return fail(result.message());
    write(result.value());
  }

  void write(const data::Value& value) {
    if (const auto error = appendResult(out_.buffer(), value, form_)) {
      return fail(error->message);
    }
    out_.maybeFlush();
  }

  void fail(std::string_view message) {
    anyFailed_ = true;
    report("", message);
    writeNil();
  }

  // The nil of a failed record always has a form, JSON included.
  void writeNil() {
    (void)appendResult(out_.buffer(), data::Value(), form_);
    out_.maybeFlush();
  }

  void report(const data::Diagnostic& d) {
    out_.flush();
    appendRecordDiagnostic(err_.buffer(), d, number_);
    err_.flush();
  }

  void report(std::string_view kind, std::string_view message) {
    out_.flush();
    std::string& text = err_.buffer();
    text.append("line ").append(std::to_string(number_)).append(": ").append(kind);
    appendMessageText(text, message);
    text.push_back('\n');
    err_.flush();
  }

  const LinesPipe& pipe_;
  OutputForm form_;
  Writer& out_;
  Writer& err_;
  std::uint64_t number_ = 0;
  bool anyFailed_ = false;
};

}  // namespace

int runLines(int fd, std::string_view inputName, const LinesPipe& pipe, OutputForm form,
             Writer& out, Writer& err) {
  RecordRunner runner(pipe, form, out, err);
  LineReader reader(fd, [&out] {
    if (out.pending()) out.flush();
  });
  Line line;
  std::uint64_t number = 0;
  while (!out.failed() && reader.next(line)) {
    ++number;
    if (line.dropped == Dropped::kNo && isBlank(line.text)) continue;
    runner.run(number, line);
  }
  out.flush();
  if (reader.error() != 0) {
    err.append("pipette: cannot read " + std::string(inputName) + ": " +
               std::strerror(reader.error()) + "\n");
    err.flush();
    return kExitTrouble;
  }
  if (out.failed() && !out.closed()) return kExitTrouble;
  return runner.anyFailed() ? kExitFailed : kExitOk;
}

}  // namespace pipette::cli
