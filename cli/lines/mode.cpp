#include "cli/lines/mode.hpp"

#include <sched.h>
#include <unistd.h>

#include "cli/exit_status.hpp"
#include "cli/lines/prepare.hpp"
#include "cli/lines/run.hpp"
#include "cli/style.hpp"

namespace pipette::cli {
namespace {

// The threads of the lines mode without -j: the cores this process may run on, at most 16 (past
// that, writing the output in order is what bounds the speed).
unsigned defaultJobs() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  const int count = CPU_COUNT(&cores);
  return count < 1 ? 1 : count > 16 ? 16 : static_cast<unsigned>(count);
}

}  // namespace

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
                     .counts = options.countBy || options.sum,
                     .terminal = ::isatty(STDERR_FILENO) == 1,
                     .fd = STDERR_FILENO};
  inputs.outputIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  LinesCounts counts;
  return runLines(prepared.program, inputs, out, err, counts);
}

}  // namespace pipette::cli
