// prepare.hpp: the lines program of a command line, its pipes compiled and named.
//
// Internal to the pipette tool. Every pipe of the options (--where, --set and PIPE) is compiled
// before any record is read, and what compiling says is shown as a compiler shows it, the pipe
// after the option that gave it:
//
//   error: unknown command 'md55'; did you mean 'md5'?
//     --set h=index:email | md55
//                           ^~~~
#pragma once

#include <string>
#include <vector>

#include "cli/lines/run.hpp"
#include "cli/options.hpp"
#include "cli/style.hpp"
#include "pipette/data/pipe.hpp"

namespace pipette::cli {

// A pipe of the command line: its text, what stood before it in its argument, and how messages
// name it.
struct GivenPipe {
  std::string text;
  std::string given;  // "--set PATH=", "--where "; empty for PIPE
  std::string label;  // "--set PATH", "--where 2"; empty for PIPE
};

// Every pipe of the options, in the order they run: --where, --set, PIPE.
[[nodiscard]] std::vector<GivenPipe> pipesOf(const Options& options);

// Compiles every pipe into `compiled` and appends what compiling says to `messages`; false when
// any pipe has an error.
[[nodiscard]] bool compileAll(const std::vector<GivenPipe>& pipes, const data::Commands& commands,
                              std::vector<data::Compilation>& compiled, std::string& messages,
                              Style style);

// --check: appends a warning for each --where pipe of `pipes` (compiled into `compiled`, in the
// same order) whose last command is a lookup (`index`) or a `static`: a --where keeps a record
// only for the boolean true, and such a pipe is compared by nothing, so it keeps no record
// unless a member is itself a boolean (and never, with static). The caret is under that command.
void appendWhereWarnings(const std::vector<GivenPipe>& pipes,
                         const std::vector<data::Compilation>& compiled, std::string& messages,
                         Style style);

// The lines program of a command line, with the compiled pipes it runs (none with --lenient).
// Neither copied nor moved: the program refers to the compiled pipes.
struct PreparedLines {
  PreparedLines() = default;
  PreparedLines(const PreparedLines&) = delete;
  PreparedLines& operator=(const PreparedLines&) = delete;

  std::vector<data::Compilation> compiled;
  LinesProgram program;
};

// Compiles the pipes of `options` (unless --lenient) and builds the program, its messages in
// `style`. Returns kExitOk;
// kExitInvalidPipe when a pipe does not compile; or kExitTrouble for a usage error that the
// parser of the options cannot see: two PATHs of --set and --delete that cannot both hold (one
// set, and the other the same member, "a" and "a\xff" ... as the record reader decodes them, or
// one inside it). Appends the diagnostics, or the usage error with its hint, to `messages`.
[[nodiscard]] int prepareLines(const Options& options, Style style, PreparedLines& prepared,
                               std::string& messages);

// The inputs of the options: the FILE operands, named in messages; or -d FILE or standard input,
// unnamed. The number of threads is left at 1.
[[nodiscard]] LinesInputOptions inputsOf(const Options& options);

}  // namespace pipette::cli
