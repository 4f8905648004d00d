// options.hpp: the command line of the pipette tool.
//
// Internal to the pipette tool. The options themselves, their letters, names and values, are the
// rows of option_table.hpp, which --help reads too.
//
//   pipette [-k] [--json] [--lenient] [-d FILE] [--] PIPE
//   pipette -l [OPTIONS] [--] PIPE [FILE...]
//   pipette -l [--where PIPE]... [--set PATH=PIPE]... [--delete PATH]... [-e PIPE] [OPTIONS]
//           [--] [FILE...]
//   pipette -l [--where PIPE]... (--count-by PIPE | --sum PIPE) [OPTIONS] [--] [FILE...]
//   pipette -l (--tsv | --csv) [--header NAME,...] [--where PIPE]... -e PIPE... [OPTIONS]
//           [--] [FILE...]
//   pipette --check [--fix] [--] PIPE
//   pipette serve [--port N] [--host HOST] [--open]
//   pipette --commands | --help | --version
//
// Arguments are read from left to right. Short options may be bundled (`-kl`), and the value of
// -d, -j or -e may follow in the same argument (`-dFILE`) or the next; that of a long option after
// `=` or in the next argument (--color only after `=`). N is a whole number from 1 to 1024. `--`
// ends the options, so that a PIPE may start with `-`; a lone `-` is an operand.
//
// The operands: the first is PIPE, unless the pipe is given with -e/--pipe or the records are
// shaped with --set, --delete, --where, --count-by or --sum; with --lines the others (all of them
// in those cases) are the FILEs to read, `-` for standard input. `--set PATH=PIPE` splits at the
// first `=` outside a part of PATH in double quotes; PATH, and that of --delete PATH, is read as
// a path (set_path.hpp), and one that is not is a usage error.
//
// `serve` as the first argument starts the playground (serve/server.hpp) instead: it takes no
// PIPE and no FILE, and --port, --host and --open are for it alone; N of --port is from 0 to
// 65535 (0: a free port).
//
// --commands, -h/--help and --version ask for a text instead of an evaluation; the other
// options may come with them and change nothing. Every argument is read whatever comes first, and
// any problem is a usage error: an unknown option (a long one with the closest name as a hint:
// `--line`, did you mean "--lines"?), a value given to an option without one
// (`--json=x`), an option without its value, a bad N or WHEN, no PIPE where one is needed, an
// operand too many, a PIPE given with --commands, --help or --version, two of those three
// together, --check with --lenient, an option that works only with --lines (linesOnly() of
// option_table.hpp: the first one given is named) or FILE operands without --lines, --fix without
// --check or with --set or --where, --set with a PIPE, -k or --json without a PIPE to apply to, one
// PATH set twice or both set and taken out, a PATH that is no path, --strict-set without --set, -e
// given twice, or -d with FILE operands.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/output.hpp"
#include "cli/set_path.hpp"
#include "pipette/data/commands.hpp"

namespace pipette::cli {

enum class Action {
  kEvaluate,  // evaluate PIPE once, or per record with --lines
  kCommands,  // list the command words
  kHelp,
  kVersion,
  kServe,  // `pipette serve`: the playground in the browser
};

// --color=WHEN.
enum class ColorChoice { kAuto, kAlways, kNever };

// --missing=WHAT: what the lines mode does with a record's warnings (failed index lookups, a
// --where whose result is no boolean).
enum class MissingMode {
  kWarn,   // one message per record and warning, as they come
  kCount,  // counted: one line per distinct warning at the end (lines/record_tally.hpp)
  kQuiet,  // neither
};

// --tsv or --csv: records written as rows, one column per pipe (lines/record_columns.hpp).
enum class ColumnFormat { kNone, kTsv, kCsv };

// One --set PATH=PIPE.
struct SetOption {
  std::string key;  // PATH as given
  std::string pipe;
  SetPath path;
};

struct Options {
  Action action = Action::kEvaluate;
  OutputForm form;
  bool lines = false;
  // --check: compile every pipe, show what compiling says, and evaluate nothing.
  bool check = false;
  // --fix, with --check: write the pipe with every fix of compiling applied.
  bool fix = false;
  // --lenient: evaluate the pipes as Transform does, without compiling them first.
  bool lenient = false;
  // --builtin-only: compile against the built-in commands, without the extras.
  bool builtinOnly = false;
  // -j/--jobs N: the threads of the lines mode; 0 for the default (the cores available).
  unsigned jobs = 0;
  // The FILE of -d/--dataset: the dataset, or with --lines the records; "-" is standard input.
  std::optional<std::string> input;
  // PIPE, from the operands or -e; none with --set, or with --where alone.
  std::optional<std::string> pipe;
  // --lines: the FILE operands, in order (none: -d FILE or standard input).
  std::vector<std::string> files;
  // --where PIPE and --set PATH=PIPE, in order.
  std::vector<std::string> where;
  std::vector<SetOption> set;
  // --delete PATH: the members taken out of the records written, in order.
  std::vector<SetPath> remove;
  // --count-by PIPE and --sum PIPE: PIPE's results over the records, added up.
  std::optional<std::string> countBy;
  std::optional<std::string> sum;
  // --tsv or --csv: the pipes of the columns (every -e PIPE, or PIPE), in order, and the names of
  // --header NAME,... (none without it).
  ColumnFormat columnFormat = ColumnFormat::kNone;
  std::vector<std::string> columns;
  std::vector<std::string> header;
  // --strict-set: a record whose --set fails is dropped instead of written unchanged.
  bool strictSet = false;
  bool progress = false;
  bool stats = false;
  MissingMode missing = MissingMode::kCount;
  ColorChoice color = ColorChoice::kAuto;
  // serve: where the playground listens, and whether to open it in the browser.
  std::string host = "127.0.0.1";
  unsigned port = 8421;
  bool open = false;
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

// The commands the pipes compile against: the extras (Commands::Extras), or the built-in
// commands alone with --builtin-only.
[[nodiscard]] const data::Commands& compileCommands(const Options& options);

}  // namespace pipette::cli
