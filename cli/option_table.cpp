#include "cli/option_table.hpp"

#include <array>

namespace pipette::cli {
namespace {

using enum OptionId;
using enum OptionValue;

constexpr std::array kOptions = {
    OptionSpec{kDataset, 'd', "dataset", kRequired, "FILE", "a FILE",
               "the dataset: the JSON object in FILE ('-' for standard input);\n"
               "with --lines, the file of records instead of FILE operands"},
    OptionSpec{kLines, 'l', "lines", kNone, "", "",
               "read JSON Lines, one object per line, and evaluate the pipes over each\n"
               "record; with PIPE, writes one line per record (a failed record: <nil>)"},
    OptionSpec{kPipe, 'e', "pipe", kRequired, "PIPE", "a PIPE",
               "PIPE as an option: every operand is then a FILE"},
    OptionSpec{kSet, '\0', "set", kRequired, "KEY=PIPE", "KEY=PIPE",
               "with --lines, write each record with PIPE's result (as JSON) under KEY:\n"
               "a replaced key keeps its place, a new one goes last, the rest of the\n"
               "line keeps its bytes; may repeat, each PIPE sees the record as read.\n"
               "A record whose --set fails is written unchanged"},
    OptionSpec{kStrictSet, '\0', "strict-set", kNone, "", "",
               "drop a record whose --set fails instead"},
    OptionSpec{kWhere, '\0', "where", kRequired, "PIPE", "a PIPE",
               "with --lines, keep only the records for which PIPE yields true (may\n"
               "repeat: all must); alone, the kept records are written unchanged\n"
               "(with --where or --set every operand is a FILE; give PIPE with -e)"},
    OptionSpec{kJobs, 'j', "jobs", kRequired, "N", "a number",
               "with --lines, evaluate on N threads (default: the cores available, at\n"
               "most 16); the output is the same, in input order, whatever N is"},
    OptionSpec{kKind, 'k', "kind", kNone, "", "",
               "write the kind of the result, a tab, then the result"},
    OptionSpec{kJson, '\0', "json", kNone, "", "",
               "write the result as JSON text (maps with string keys only)"},
    OptionSpec{kProgress, '\0', "progress", kNone, "", "",
               "with --lines, show the records done, the bytes read, the speed and the\n"
               "time left on a terminal; without one, a summary line at the end"},
    OptionSpec{kStats, '\0', "stats", kNone, "", "",
               "with --lines, write at the end the records read, written, dropped and\n"
               "failed, and the time"},
    OptionSpec{kColor, '\0', "color", kAfterEquals, "WHEN", "auto, always or never",
               "colour the messages: auto (on a terminal, unless NO_COLOR is set),\n"
               "always (the default of --color alone) or never"},
    OptionSpec{kCheck, '\0', "check", kNone, "", "",
               "compile every pipe, show what compiling says, and evaluate nothing"},
    OptionSpec{kFix, '\0', "fix", kNone, "", "",
               "with --check, write PIPE with every fix that compiling offers applied"},
    OptionSpec{kLenient, '\0', "lenient", kNone, "", "",
               "do not compile the pipes: evaluate them as the library's Transform\n"
               "does, accepting every text as the lexer reads it (md55 runs md5)"},
    OptionSpec{kBuiltinOnly, '\0', "builtin-only", kNone, "", "",
               "compile against the built-in commands alone, without the extras\n"
               "(??, >=, contains, ~, @, format, fields, lists; see --commands)"},
    OptionSpec{kCommands, '\0', "commands", kNone, "", "",
               "list every command word and the kinds of value it serves"},
    OptionSpec{kHelp, 'h', "help", kNone, "", "", "show this help"},
    OptionSpec{kVersion, '\0', "version", kNone, "", "", "show the version"},
};

}  // namespace

std::span<const OptionSpec> optionTable() noexcept {
  return kOptions;
}

}  // namespace pipette::cli
