// mode.hpp: the lines mode of a command line, from its options to its exit status.
//
// Internal to the pipette tool. Every pipe of the options is compiled before any record is read
// (prepare.hpp), then the records of the inputs are run through the program (run.hpp) on the
// threads of -j (by default as many as the cores this process may run on, at most 16), with the
// progress and statistics the options ask for.
#pragma once

#include "cli/options.hpp"
#include "cli/writer.hpp"

namespace pipette::cli {

// Runs the lines mode of `options` (options.lines) and returns its exit status (run.hpp), or
// kExitInvalidPipe when a pipe does not compile and kExitTrouble for a usage error found in the
// pipes, both before any record is read.
[[nodiscard]] int runLinesMode(const Options& options, Writer& out, Writer& err);

}  // namespace pipette::cli
