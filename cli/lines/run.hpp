// run.hpp: the --lines mode of the pipette tool, pipes over a stream of records.
//
// Internal to the pipette tool. The input is JSON Lines: one JSON object per line, read from the
// FILEs in order (`-` for standard input; standard input when there are none). Every pipe of the
// program (the --where pipes, the --set pipes and PIPE) is evaluated over the record as read: a
// --set does not see what another one wrote. Blank lines (empty, or only spaces, tabs and carriage
// returns) are no records. What a record gives depends on the program:
//   - PIPE, without --set: its result in the output form of the command line, one line per
//     record. A record that fails (a line that is not a JSON object, a line longer than 1 GiB,
//     an evaluation error, a result without a JSON form with --json, memory running out) writes
//     nil in that form (<nil>, or null with --json), so that outputs stay aligned with records.
//   - --set PATH=PIPE (one or more): the record's own line with each result's JSON text in it
//     under KEY (record_splice.hpp: every other byte kept; a replaced key keeps its place, a new
//     one goes last). When any --set fails (its pipe, a result without a JSON form, memory
//     running out) or the line is not a JSON object, no KEY is set: the line is written
//     unchanged, or with --strict-set not at all.
//   - --where alone: the record's own line, unchanged.
// --where PIPE (one or more, in order) comes first: a record is kept when each yields the
// boolean true; the first that yields anything else drops it (no line; a result that is not a
// boolean is a warning), and the ones after it are not evaluated. A --where that fails drops the
// record, and so does a line that is not a JSON object.
//
// Messages go to standard error, one line each, all of a record's before its output line, each
// with its severity as the one-shot mode writes it:
//   LOCATION command K: warning: MESSAGE   a failed index lookup in command K
//   LOCATION command K: error: MESSAGE     the evaluation error of command K
//   LOCATION error: MESSAGE                another failure: no JSON object, no JSON form, a
//                                          line too long, "out of memory"
// LOCATION is "line N: " for standard input alone or -d FILE, "FILE:N: " when FILEs are named
// ("standard input:N: " for `-` among them), N counting every line of its input from 1, blank
// ones included. A message about a --set or --where pipe names it after the location:
// "--set PATH: ", "--where: " (or "--where 2: " when there are several, counted from 1). With
// --lenient the command numbers are not known: "LOCATION warning: MESSAGE",
// "LOCATION error: MESSAGE".
// Warnings are written so with --missing=warn; by default (count) they are counted instead and
// written at the end, one line per distinct warning (record_tally.hpp), and with quiet not at all.
// Standard output is flushed before each message, so that the two streams stay in order when
// they go to the same place.
//
// An input that cannot be opened or read is reported ("pipette: cannot open b.jsonl: No such
// file or directory") where its records would have been, and the run goes on with the next.
//
// Output is buffered and written in large blocks: whenever the buffer is full, when the input
// would make the reader wait, and at the end. When standard output is closed by its reader the
// mode stops at once. With several threads (parallel.hpp) the output is the same.
//
// Returns the exit status: kExitOk; kExitFailed if any record failed; kExitTrouble if an input
// could not be opened or read, or standard output could not be written (for another reason than
// a closed pipe).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/lines/program.hpp"
#include "cli/lines/progress_options.hpp"
#include "cli/writer.hpp"

namespace pipette::cli {

// Where the records come from and how.
struct LinesInputOptions {
  std::vector<std::string> paths;  // in order; "-" is standard input
  bool named = false;              // messages name the input ("FILE:N: ")
  unsigned jobs = 1;               // threads (1: this one, a record at a time); fewer under a
                                   // memory limit (thread_budget.hpp)
  std::size_t rangeBytes = 0;      // the ranges that threads read a regular file in (0: the
                                   // usual size, parallel.hpp); smaller in tests
  ProgressOptions progress;        // --progress and --stats
  bool outputIsTerminal = false;   // standard output: the progress line clears before it
};

// Runs `program` over every record of the inputs; `counts` gets what became of them.
[[nodiscard]] int runLines(const LinesProgram& program, const LinesInputOptions& inputs,
                           Writer& out, Writer& err, LinesCounts& counts);

}  // namespace pipette::cli
