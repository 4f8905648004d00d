// one_shot.hpp: the one-shot mode of the pipette tool, one pipe evaluated once.
//
// Internal to the pipette tool. PIPE is compiled (unless --lenient), and what compiling says is
// shown as a compiler shows it (diagnostics.hpp); then the dataset is read (the JSON object of
// -d FILE, or an empty one) and PIPE evaluated over it once. The result goes to standard output
// in the form of the options (output.hpp); each failed index lookup to standard error as
// "warning: MESSAGE", and a failed evaluation as "error: MESSAGE", each with the pipe and a
// caret under the command it is about (with --lenient the message alone).
#pragma once

#include "cli/options.hpp"
#include "cli/writer.hpp"

namespace pipette::cli {

// Runs the one-shot mode of `options` and returns the exit status: kExitOk; kExitFailed when the
// evaluation fails (memory running out included) or its result has no JSON form with --json;
// kExitTrouble when the dataset cannot be read or is no JSON object; kExitInvalidPipe when PIPE
// does not compile (nothing is read then). REQUIRES: options.pipe.
[[nodiscard]] int runOneShot(const Options& options, Writer& out, Writer& err);

}  // namespace pipette::cli
