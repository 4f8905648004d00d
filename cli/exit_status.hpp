// exit_status.hpp: the exit statuses of the pipette tool.
//
// Internal to the pipette tool.
#pragma once

namespace pipette::cli {

// 0: success. Also when standard output is closed by its reader (as `| head -1` does): the tool
// stops writing and reading and ends quietly, because the reader has all it asked for.
inline constexpr int kExitOk = 0;
// 1: the evaluation failed (out of memory included), its result has no JSON form (--json), or
// with --lines at least one record failed.
inline constexpr int kExitFailed = 1;
// 2: a usage error, an input that cannot be read, a dataset that is not a JSON object, standard
// output that cannot be written for another reason than a closed pipe, or memory running out
// outside an evaluation (see last_resort.hpp).
inline constexpr int kExitTrouble = 2;
// 3: the pipe does not compile (an unknown command word, arguments that do not fit the
// command, an unterminated quoted string, ...). Nothing was read and nothing evaluated.
inline constexpr int kExitInvalidPipe = 3;

}  // namespace pipette::cli
