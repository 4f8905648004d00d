// pipette: evaluates pipe expressions from the shell.
//
//   pipette 'static:AtEst | strtolower | prefix:b | md5'
//   pipette -d data.json 'index:name | strtolower'
//   pipette -l 'index:name | md5' < records.jsonl
//
// The options are described in options.hpp and by `pipette --help`, the output forms in
// output.hpp, the lines mode in lines.hpp, the exit statuses in exit_status.hpp, and what happens
// when memory runs out outside an evaluation in last_resort.hpp.
#include <sched.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/dataset.hpp"
#include "cli/diagnostics.hpp"
#include "cli/exit_status.hpp"
#include "cli/help.hpp"
#include "cli/last_resort.hpp"
#include "cli/lines.hpp"
#include "cli/lines_program.hpp"
#include "cli/options.hpp"
#include "cli/output.hpp"
#include "cli/standard_streams.hpp"
#include "cli/style.hpp"
#include "cli/writer.hpp"
#include "pipette/base/out_of_memory.hpp"
#include "pipette/data/pipe.hpp"
#include "pipette/data/transformer.hpp"

namespace pipette::cli {
namespace {

void reportError(Writer& err, std::string_view prefix, std::string_view message) {
  std::string& text = err.buffer();
  text.append(prefix);
  appendMessageText(text, message);
  text.push_back('\n');
  err.flush();
}

// The colours of the messages: --color, whether standard error is a terminal, NO_COLOR, TERM.
Style styleOf(const Options& options) {
  return {useColor(options.color, ::isatty(STDERR_FILENO) == 1, std::getenv("NO_COLOR"),
                   std::getenv("TERM"))};
}

// "error: MESSAGE" or "warning: MESSAGE" of an evaluation, as diagnostics show them.
void reportProblem(Writer& err, const Options& options, data::Severity severity,
                   std::string_view message) {
  appendDiagnostic(err.buffer(), data::Diagnostic{severity, std::string(message), 0, 0, 0}, "",
                   styleOf(options));
  err.flush();
}

// Reports each diagnostic of compiling as a compiler does; true when none is an error.
bool reportCompiled(const data::Compilation& compiled, const Options& options, Writer& err) {
  for (const data::Diagnostic& d : compiled.diagnostics) {
    appendDiagnostic(err.buffer(), d, *options.pipe, styleOf(options));
    err.flush();
  }
  return compiled.ok();
}

// The dataset of the options: the JSON object of -d FILE, or an empty one (null on failure,
// reported).
std::optional<data::Value> datasetOf(const Options& options, Writer& err) {
  if (!options.input) return data::Value(data::AnyMap{});
  data::Result loaded = loadDataset(*options.input);
  if (!loaded.ok()) {
    reportError(err, "pipette: ", loaded.message());
    return std::nullopt;
  }
  return std::move(loaded).value();
}

int writeResult(const data::Value& value, const Options& options, Writer& out, Writer& err) {
  if (const auto error = appendResult(out.buffer(), value, options.form)) {
    reportProblem(err, options, data::Severity::Error, error->message);
    return kExitFailed;
  }
  return kExitOk;
}

// One evaluation through Transform, as the tool evaluated before it compiled pipes.
int evaluateLeniently(const Options& options, Writer& out, Writer& err) {
  const std::optional<data::Value> dataset = datasetOf(options, err);
  if (!dataset) return kExitTrouble;
  data::Transformer transformer = data::NewTransformer(dataset->anyMapPtr());
  const data::Result result = transformer.Transform(*options.pipe);
  for (const data::Error& warning : transformer.errors()) {
    reportProblem(err, options, data::Severity::Warning, warning.message);
  }
  if (!result.ok()) {
    reportProblem(err, options, data::Severity::Error, result.message());
    return kExitFailed;
  }
  return writeResult(result.value(), options, out, err);
}

// One evaluation of the compiled pipe over the dataset of the options (or an empty one).
int evaluate(const Options& options, Writer& out, Writer& err) {
  if (options.lenient) return evaluateLeniently(options, out, err);
  const data::Compilation compiled = data::Compile(*options.pipe);
  if (!reportCompiled(compiled, options, err)) return kExitInvalidPipe;
  const std::optional<data::Value> dataset = datasetOf(options, err);
  if (!dataset) return kExitTrouble;
  const data::Evaluation evaluation = compiled.pipe->Evaluate(*dataset);
  for (const data::Diagnostic& warning : evaluation.warnings) {
    appendDiagnostic(err.buffer(), warning, *options.pipe, styleOf(options));
    err.flush();
  }
  if (!evaluation.ok()) {
    appendDiagnostic(err.buffer(), *evaluation.error(), *options.pipe, styleOf(options));
    err.flush();
    return kExitFailed;
  }
  return writeResult(evaluation.result.value(), options, out, err);
}

int evaluateOnce(const Options& options, Writer& out, Writer& err) {
  return base::onOutOfMemory([&] { return evaluate(options, out, err); },
                             [&] {
                               reportProblem(err, options, data::Severity::Error, "out of memory");
                               return kExitFailed;
                             });
}

// The threads of the lines mode without -j: the cores this process may run on, at most 16 (past
// that, writing the output in order is what bounds the speed).
unsigned defaultJobs() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  const int count = CPU_COUNT(&cores);
  return count < 1 ? 1 : count > 16 ? 16 : static_cast<unsigned>(count);
}

// --check: what compiling says of every pipe, and nothing evaluated.
int check(const Options& options, Writer& out, Writer& err) {
  if (options.fix) {
    const std::optional<std::string> fixed =
        fixedPipe(*options.pipe, styleOf(options), err.buffer());
    err.flush();
    if (!fixed) return kExitInvalidPipe;
    out.append(*fixed);
    out.append("\n");
    return kExitOk;
  }
  std::vector<data::Compilation> compiled;
  const bool ok = compileAll(pipesOf(options), compiled, err.buffer(), styleOf(options));
  err.flush();
  return ok ? kExitOk : kExitInvalidPipe;
}

int runLinesMode(const Options& options, Writer& out, Writer& err) {
  // Every pipe is compiled once, before any record is read.
  PreparedLines prepared;
  const int status = prepareLines(options, styleOf(options), prepared, err.buffer());
  err.flush();
  if (status != kExitOk) return status;
  LinesInputOptions inputs = inputsOf(options);
  inputs.jobs = options.jobs != 0 ? options.jobs : defaultJobs();
  inputs.progress = {.show = options.progress,
                     .stats = options.stats,
                     .terminal = ::isatty(STDERR_FILENO) == 1,
                     .fd = STDERR_FILENO};
  inputs.outputIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  LinesCounts counts;
  return runLines(prepared.program, inputs, out, err, counts);
}

int runAction(const Options& options, Writer& out, Writer& err) {
  switch (options.action) {
    case Action::kHelp:
      out.append(helpText());
      return kExitOk;
    case Action::kVersion:
      out.append(versionText());
      return kExitOk;
    case Action::kCommands:
      out.append(commandsTable());
      return kExitOk;
    case Action::kEvaluate:
      break;
  }
  if (options.check) return check(options, out, err);
  return options.lines ? runLinesMode(options, out, err) : evaluateOnce(options, out, err);
}

int run(std::span<const char* const> args) {
  Writer out(STDOUT_FILENO);
  // Messages are flushed one by one; the buffer only saves a write per piece of a line.
  Writer err(STDERR_FILENO, 0);
  const ParsedOptions parsed = parseOptions(args);
  if (!parsed.ok()) {
    reportError(err, "pipette: ", parsed.error);
    err.append(kUsageHint);
    return kExitTrouble;
  }
  int status = runAction(parsed.options, out, err);
  out.flush();
  // A reader that closed standard output has what it wanted; any other write failure is a fault.
  if (out.failed() && !out.closed()) {
    reportError(err, "pipette: cannot write to standard output: ", std::strerror(out.error()));
    status = kExitTrouble;
  }
  return status;
}

}  // namespace
}  // namespace pipette::cli

int main(int argc, char** argv) {
  // Before anything is opened, so that no input takes the number of a closed standard stream.
  pipette::cli::occupyClosedStandardStreams();
  // A closed standard output makes write fail with EPIPE, which ends the tool quietly; a file at
  // the size limit of the process (ulimit -f) makes it fail with EFBIG, reported as a full disk
  // is, rather than the signal ending the tool.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  pipette::cli::endOnTerminate();
  const std::span<const char* const> args(const_cast<const char* const*>(argv) + 1,
                                          argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
  // Evaluations and records handle their own failures; this is for the tool's own work.
  return pipette::cli::runGuarded(STDERR_FILENO, [args] { return pipette::cli::run(args); });
}
