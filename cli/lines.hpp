// lines.hpp: the --lines mode of the pipette tool, a pipe over a stream of records.
//
// Internal to the pipette tool. The input is JSON Lines: one JSON object per line, each the
// dataset of one evaluation of the compiled pipe (or, with --lenient, of one Transform on a new
// Transformer). Every input line that is not blank (empty,
// or only spaces, tabs and carriage returns) gives exactly one output line, so that outputs stay
// aligned with their records:
//   - a record that evaluates: its result, in the output form of the command line;
//   - a record that fails (a line that is not a JSON object, a line longer than 1 GiB, an
//     evaluation error, a result without a JSON form with --json, memory running out for the
//     line or its evaluation): nil in that form (<nil>, or null with --json), and on standard
//     error "line N: MESSAGE", such as "line 3: out of memory". The records after it still run.
// The failed index lookups of a record go to standard error as "line N: command K: warning:
// MESSAGE", one line each, before its error if it has one, which names its command the same way
// ("line N: command K: MESSAGE"); with --lenient they read "line N: warning: MESSAGE" and
// "line N: MESSAGE", as before pipes were compiled. N counts every line of the input from 1, blank ones
// included. Standard output is flushed before each message, so that the two streams stay in order
// when they go to the same place.
//
// Output is buffered and written in large blocks: whenever the buffer is full, when the input
// would make the reader wait, and at the end. When standard output is closed by its reader the
// mode stops at once. With several threads (parallel_lines.hpp) the output is the same.
//
// Returns the exit status: kExitOk, kExitFailed if any record failed, kExitTrouble if the input
// could not be read or standard output could not be written (for another reason than a closed
// pipe).
#pragma once

#include <string_view>

#include <string>
#include <vector>

#include "cli/line_reader.hpp"
#include "cli/output.hpp"
#include "cli/writer.hpp"
#include "pipette/data/pipe.hpp"

namespace pipette::cli {

// What runs over each record: the compiled pipe, or with --lenient (compiled null) the text
// through Transform.
struct LinesPipe {
  const data::Pipe* compiled = nullptr;
  std::string_view text;
};

// Runs the records of `fd` on `jobs` threads (1: on this one, a record at a time).
[[nodiscard]] int runLines(int fd, std::string_view inputName, const LinesPipe& pipe,
                           OutputForm form, unsigned jobs, Writer& out, Writer& err);

// Whether `line` is blank (empty, or spaces, tabs and carriage returns only): it gives no record.
[[nodiscard]] bool isBlankLine(const Line& line) noexcept;

struct RecordMessage;
// Writes records' output and messages: standard output up to each message's mark, flushed, then
// the message; then the rest of the output (buffered). Leaves both buffers empty.
void writeRecords(std::string& output, std::vector<RecordMessage>& messages, Writer& out,
                  Writer& err);

}  // namespace pipette::cli
