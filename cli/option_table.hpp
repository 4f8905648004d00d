// option_table.hpp: the options of the pipette tool, one row each.
//
// Internal to the pipette tool. The one list of the options: the parser (options.hpp) finds an
// option here by its letter or its long name and learns whether it takes a value, and --help
// (help.hpp) writes its Options section from the same rows, in their order; so do the manual
// page and the shell completions that the build writes (tools/gen_man_page.cpp,
// tools/gen_completion.cpp), which complete a value by its valueName (FILE, PIPE, PATH=PIPE, N)
// or by optionChoices. An option is added here, given its effect in options.cpp's apply, and
// described in cli/README.md.
#pragma once

#include <span>
#include <string_view>

namespace pipette::cli {

enum class OptionId {
  kDataset,
  kLines,
  kPipe,
  kSet,
  kStrictSet,
  kDelete,
  kWhere,
  kJobs,
  kKind,
  kJson,
  kProgress,
  kStats,
  kMissing,
  kCountBy,
  kSum,
  kTsv,
  kCsv,
  kHeader,
  kColor,
  kCheck,
  kFix,
  kLenient,
  kBuiltinOnly,
  kPort,
  kHost,
  kOpen,
  kCommands,
  kHelp,
  kVersion,
};

// Whether an option takes a value, and how it is given.
enum class OptionValue {
  kNone,         // a flag: `--json`; `--json=x` is a usage error
  kRequired,     // in the same argument (`-dFILE`, `--dataset=FILE`) or the next (`-d FILE`)
  kAfterEquals,  // optional, only after `=` (`--color`, `--color=never`)
};

struct OptionSpec {
  OptionId id;
  char letter;            // the short option's letter, or '\0' for none
  std::string_view name;  // the long option's name, without "--"
  OptionValue value;
  std::string_view valueName;  // as --help shows it: "FILE", "N"
  std::string_view needs;      // as a usage error asks for it: "a FILE", "a number"
  std::string_view help;       // what --help says, in lines of at most 70 bytes
};

// Every option, in the order --help lists them.
[[nodiscard]] std::span<const OptionSpec> optionTable() noexcept;

// The values an option accepts when they are a fixed few (--color's auto, always and never,
// --missing's warn, count and quiet), in
// the order help and completion offer them; empty for every other option. The parser accepts
// exactly these.
[[nodiscard]] std::span<const std::string_view> optionChoices(OptionId id) noexcept;

// Whether the option works only with --lines (given without it, it is a usage error that names
// it).
[[nodiscard]] bool linesOnly(OptionId id) noexcept;

// The long option whose name is closest to `name` (a typo's likely meaning: at most two edits
// away, and fewer than half of the name's bytes), or none.
[[nodiscard]] const OptionSpec* closestOption(std::string_view name) noexcept;

// What --help says of `--`, which ends the options.
inline constexpr std::string_view kEndOfOptionsHelp =
    "end of the options, so that PIPE may start with '-'";

}  // namespace pipette::cli
