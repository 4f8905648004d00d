// pipette: evaluates pipe expressions from the shell.
//
//   pipette 'static:AtEst | strtolower | prefix:b | md5'
//   pipette -d data.json 'index:name | strtolower'
//   pipette -l 'index:name | md5' < records.jsonl
//
// The options are described in options.hpp and by `pipette --help`, the output forms in
// output.hpp, the lines mode in lines.hpp, the exit statuses in exit_status.hpp, and what happens
// when memory runs out outside an evaluation in last_resort.hpp.
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>

#include "cli/dataset.hpp"
#include "cli/exit_status.hpp"
#include "cli/help.hpp"
#include "cli/last_resort.hpp"
#include "cli/lines.hpp"
#include "cli/options.hpp"
#include "cli/output.hpp"
#include "cli/writer.hpp"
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

// One evaluation over the dataset of the options (or an empty one).
int evaluate(const Options& options, Writer& out, Writer& err) {
  std::shared_ptr<const data::AnyMap> dataset;
  if (options.input) {
    const data::Result loaded = loadDataset(*options.input);
    if (!loaded.ok()) {
      reportError(err, "pipette: ", loaded.message());
      return kExitTrouble;
    }
    dataset = loaded.value().anyMapPtr();
  }
  data::Transformer transformer = data::NewTransformer(dataset);
  const data::Result result = transformer.Transform(options.pipe);
  for (const data::Error& warning : transformer.errors()) {
    reportError(err, "warning: ", warning.message);
  }
  if (!result.ok()) {
    reportError(err, "error: ", result.message());
    return kExitFailed;
  }
  if (const auto error = appendResult(out.buffer(), result.value(), options.form)) {
    reportError(err, "error: ", error->message);
    return kExitFailed;
  }
  return kExitOk;
}

int evaluateOnce(const Options& options, Writer& out, Writer& err) {
  try {
    return evaluate(options, out, err);
  } catch (const std::bad_alloc&) {
    reportError(err, "error: ", "out of memory");
  } catch (const std::length_error&) {
    reportError(err, "error: ", "out of memory");
  }
  return kExitFailed;
}

int runLinesMode(const Options& options, Writer& out, Writer& err) {
  const Input input(options.input.value_or("-"));
  if (input.fd() < 0) {
    reportError(err, "pipette: ", input.error());
    return kExitTrouble;
  }
  return runLines(input.fd(), input.name(), options.pipe, options.form, out, err);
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
  // A closed standard output makes write fail with EPIPE, which ends the tool quietly.
  std::signal(SIGPIPE, SIG_IGN);
  const std::span<const char* const> args(const_cast<const char* const*>(argv) + 1,
                                          argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
  // Evaluations and records handle their own failures; this is for the tool's own work.
  return pipette::cli::runGuarded(STDERR_FILENO, [args] { return pipette::cli::run(args); });
}
