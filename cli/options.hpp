// options.hpp: the command line of the pipette tool.
//
// Internal to the pipette tool.
//
//   pipette [-k] [--json] [--lenient] [-d FILE] [--] PIPE
//   pipette -l [-k] [--json] [--lenient] [-j N] [-d FILE] [--] PIPE
//   pipette --check [--] PIPE
//   pipette --commands | --help | --version
//
// Arguments are read from left to right. Short options may be bundled (`-kl`), and the FILE of
// -d (the N of -j) may follow in the same argument (`-dFILE`) or the next; that of --dataset
// (--jobs) after `=` or in the next argument. N is a whole number from 1 to 1024. `--` ends the options, so that a PIPE may start with `-`; a lone `-` is an
// operand. --commands, -h/--help and --version ask for a text instead of an evaluation; the
// other options may come with them and change nothing. Every argument is read whatever comes
// first, and any problem is a usage error: an unknown option, a value given to an option without
// one (`--json=x`), -d or --dataset without FILE, -j or --jobs without a valid N, no PIPE, a second operand, a PIPE given with
// --commands, --help or --version, two of those three together, or --check with --lenient.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "cli/output.hpp"

namespace pipette::cli {

enum class Action {
  kEvaluate,  // evaluate PIPE once, or per record with --lines
  kCommands,  // list the command words
  kHelp,
  kVersion,
};

struct Options {
  Action action = Action::kEvaluate;
  OutputForm form;
  bool lines = false;
  // --check: compile PIPE, show what compiling says, and evaluate nothing.
  bool check = false;
  // --lenient: evaluate PIPE as Transform does, without compiling it first.
  bool lenient = false;
  // -j/--jobs N: the threads of the lines mode; 0 for the default (the cores available).
  unsigned jobs = 0;
  // The FILE of -d/--dataset: the dataset, or with --lines the records; "-" is standard input.
  std::optional<std::string> input;
  std::string pipe;
};

// The parsed options, or the one-line message of a usage error (without the program's name).
struct ParsedOptions {
  Options options;
  std::string error;
  [[nodiscard]] bool ok() const noexcept { return error.empty(); }
};

// Parses the arguments after the program's name. Arguments may hold any bytes; the messages
// quote them with data::quote.
[[nodiscard]] ParsedOptions parseOptions(std::span<const char* const> args);

}  // namespace pipette::cli
