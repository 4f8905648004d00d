/*
 * Takes a single pipe through compiling, loading the dataset, evaluating and appending the result,
 * and turns the first step that fails into an exit status. Messages go to `err` and are flushed as
 * they are made, while the result is only left in the buffer of `out` for the caller to flush. The
 * whole sequence runs under an out-of-memory handler, which reports that failure in the same form
 * as an evaluation error.
 */
#include "cli/one_shot.hpp"

#include <optional>
#include <string>
#include <utility>

#include "cli/diagnostics.hpp"
#include "cli/exit_status.hpp"
#include "cli/input/dataset.hpp"
#include "cli/lenient.hpp"
#include "cli/output.hpp"
#include "cli/style.hpp"
#include "pipette/base/out_of_memory.hpp"
#include "pipette/data/pipe.hpp"

namespace pipette::cli {
namespace {

// Shows `d` about PIPE as a compiler shows it.
void report(Writer& err, const Options& options, const data::Diagnostic& d) {
  appendDiagnostic(err.buffer(), d, *options.pipe, styleOf(options));
  err.flush();
}

// The dataset of the options: the JSON object of -d FILE, or an empty one (none on failure,
// reported).
std::optional<data::Value> datasetOf(const Options& options, Writer& err) {
  if (!options.input) return data::Value(data::AnyMap{});
  data::Result loaded = loadDataset(*options.input);
  if (!loaded.ok()) {
    appendToolMessage(err.buffer(), loaded.message());
    err.flush();
    return std::nullopt;
  }
  // Moved out, since the Result is a local about to end and a large dataset need not be copied.
  return std::move(loaded).value();
}

int evaluate(const Options& options, Writer& out, Writer& err) {
  // Stays empty with --lenient, and that emptiness later picks evaluateLeniently over the compiled
  // pipe.
  std::optional<data::Compilation> compiled;
  if (!options.lenient) {
    compiled = data::Compile(*options.pipe, compileCommands(options));
    // Shown before ok() is tested, so the warnings of a pipe that does compile appear too.
    for (const data::Diagnostic& d : compiled->diagnostics) report(err, options, d);
    if (!compiled->ok()) return kExitInvalidPipe;
  }
  const std::optional<data::Value> dataset = datasetOf(options, err);
  if (!dataset) return kExitTrouble;
  const data::Evaluation evaluation =
      compiled ? compiled->pipe->Evaluate(*dataset) : evaluateLeniently(*dataset, *options.pipe);
  // Written before the error is looked at, so an evaluation that fails still shows the lookups
  // that failed on its way.
  for (const data::Diagnostic& warning : evaluation.warnings) report(err, options, warning);
  if (!evaluation.ok()) {
    report(err, options, *evaluation.error());
    return kExitFailed;
  }
  if (const auto error = appendResult(out.buffer(), evaluation.result.value(), options.form)) {
    report(err, options, data::Diagnostic{data::Severity::Error, error->message, 0, 0, 0});
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

int runOneShot(const Options& options, Writer& out, Writer& err) {
  return base::onOutOfMemory([&] { return evaluate(options, out, err); },
                             [&] {
                               report(err, options,
                                      data::Diagnostic{data::Severity::Error, "out of memory", 0, 0,
                                                       0, data::ErrorCode::OutOfMemory});
                               return kExitFailed;
                             });
}

}  // namespace pipette::cli
