// records.hpp: the JSON Lines tab of the playground, one answer per record.
//
// Internal to the pipette tool. An evaluation request with "lines" (api.hpp has its form) runs
// as the tool's lines mode runs its records: each record kept by the "where" pipe (the boolean
// true), then either the pipe applied to it or, with "set", the record written back with its
// members set by the tool's own splice (cli/lines/record_splice.hpp), every other byte as it was.
#pragma once

#include "cli/serve/answer.hpp"

namespace pipette::cli::serve {

// The answer to `in`, whose "lines" are the records; every pipe is compiled before any record is
// read, and a pipe that does not compile answers with its diagnostics ("stage": "compile").
[[nodiscard]] Response evaluateLines(const EvaluateInput& in);

}  // namespace pipette::cli::serve
