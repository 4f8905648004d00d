#include "cli/lines/mode.hpp"

#include <unistd.h>

#include "cli/exit_status.hpp"
#include "cli/lines/prepare.hpp"
#include "cli/lines/run.hpp"
#include "cli/lines/thread_budget.hpp"
#include "cli/style.hpp"

namespace pipette::cli {
namespace {

// The threads of the lines mode: -j N, but no more than the cores this process may run on (a
// thread more only takes turns with the others, and the chunks wait for the one that was set
// aside); without -j the cores, at most 16 (past that, writing the output in order is what
// bounds the speed).
unsigned jobsOf(const Options& options) {
  const unsigned cores = coresAvailable();
  if (options.jobs != 0) return options.jobs < cores ? options.jobs : cores;
  return cores > 16 ? 16 : cores;
}

}  // namespace

int runLinesMode(const Options& options, Writer& out, Writer& err) {
  // Every pipe is compiled once, before any record is read.
  PreparedLines prepared;
  const int status = prepareLines(options, styleOf(options), prepared, err.buffer());
  err.flush();
  if (status != kExitOk) return status;
  LinesInputOptions inputs = inputsOf(options);
  inputs.jobs = jobsOf(options);
  inputs.progress = {.show = options.progress,
                     .stats = options.stats,
                     .counts = options.countBy || options.sum,
                     .terminal = ::isatty(STDERR_FILENO) == 1,
                     .fd = STDERR_FILENO};
  inputs.outputIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  LinesCounts counts;
  return runLines(prepared.program, inputs, out, err, counts);
}

}  // namespace pipette::cli
