// pipette: evaluates pipe expressions from the shell.
//
//   pipette 'static:AtEst | strtolower | prefix:b | md5'
//   pipette -d data.json 'index:name | strtolower'
//   pipette -l 'index:name | md5' < records.jsonl
//
// main parses the command line and hands it to its mode: the one-shot mode (one_shot.hpp), the
// lines mode (lines/mode.hpp), --check, or a text (--help, --version, --commands). The options
// are described in options.hpp and by `pipette --help`, the output forms in output.hpp, the exit
// statuses in exit_status.hpp, and what happens when memory runs out outside an evaluation in
// last_resort.hpp; cli/README.md shows the rooms of the tool.
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "cli/diagnostics.hpp"
#include "cli/exit_status.hpp"
#include "cli/help.hpp"
#include "cli/last_resort.hpp"
#include "cli/lines/mode.hpp"
#include "cli/lines/prepare.hpp"
#include "cli/one_shot.hpp"
#include "cli/options.hpp"
#include "cli/output.hpp"
#include "cli/standard_streams.hpp"
#include "cli/style.hpp"
#include "cli/writer.hpp"
#include "pipette/data/pipe.hpp"

#ifdef PIPETTE_SERVE
#include "cli/serve/server.hpp"
#endif

namespace pipette::cli {
namespace {

// --check: what compiling says of every pipe, and nothing evaluated.
int check(const Options& options, Writer& out, Writer& err) {
  if (options.fix) {
    const std::optional<std::string> fixed =
        fixedPipe(*options.pipe, compileCommands(options), styleOf(options), err.buffer());
    err.flush();
    if (!fixed) return kExitInvalidPipe;
    out.append(*fixed);
    out.append("\n");
    return kExitOk;
  }
  std::vector<data::Compilation> compiled;
  const std::vector<GivenPipe> pipes = pipesOf(options);
  const bool ok =
      compileAll(pipes, compileCommands(options), compiled, err.buffer(), styleOf(options));
  appendWhereWarnings(pipes, compiled, err.buffer(), styleOf(options));
  err.flush();
  return ok ? kExitOk : kExitInvalidPipe;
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
      out.append(commandsTable(compileCommands(options)));
      return kExitOk;
    case Action::kServe:
#ifdef PIPETTE_SERVE
      return serve::runServer(options, err);
#else
      appendToolMessage(err.buffer(),
                        "this pipette was built without the playground (cpp-httplib not found)");
      err.flush();
      return kExitTrouble;
#endif
    case Action::kEvaluate:
      break;
  }
  if (options.check) return check(options, out, err);
  return options.lines ? runLinesMode(options, out, err) : runOneShot(options, out, err);
}

int run(std::span<const char* const> args) {
  Writer out(STDOUT_FILENO);
  // Messages are flushed one by one; the buffer only saves a write per piece of a line.
  Writer err(STDERR_FILENO, 0);
  const ParsedOptions parsed = parseOptions(args);
  if (!parsed.ok()) {
    appendToolMessage(err.buffer(), parsed.error);
    err.append(kUsageHint);
    return kExitTrouble;
  }
  int status = runAction(parsed.options, out, err);
  out.flush();
  // A reader that closed standard output has what it wanted; any other write failure is a fault.
  if (out.failed() && !out.closed()) {
    appendToolMessage(err.buffer(), std::string("cannot write to standard output: ") +
                                        std::strerror(out.error()));
    err.flush();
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
