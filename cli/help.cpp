/*
 * Builds the texts of --help, --version and --commands, each returned as one string for the caller
 * to print. The help is two fixed blocks with the rows of the option table laid out between them,
 * so an option added to that table appears without a change here. The commands table is gathered
 * into rows first, because its column widths depend on the longest cell, and then goes through the
 * same padding helpers. PIPETTE_VERSION has to come from the build, and compiling stops without
 * it.
 */
#include "cli/help.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/option_table.hpp"
#include "pipette/data/commands.hpp"
#include "pipette/data/vocabulary.hpp"

#ifndef PIPETTE_VERSION
#error "PIPETTE_VERSION must be defined by the build"
#endif

namespace pipette::cli {
namespace {

// A raw string: its line breaks and indentation are output as they stand. It ends right after
// "Options:" and a line feed, so the first option row can follow directly.
constexpr std::string_view kHelpBeforeOptions = R"(Usage: pipette [OPTIONS] [--] PIPE
       pipette -l [OPTIONS] [--] PIPE [FILE...]
       pipette -l [--where PIPE]... [--set PATH=PIPE]... [-e PIPE] [OPTIONS] [--] [FILE...]
       pipette --check [--fix] [--] PIPE
       pipette serve [--port N] [--host HOST] [--open]
       pipette --commands | --help | --version

Evaluates the pipe expression PIPE and prints its result, over an empty dataset or over the
JSON object of a file; with --lines, over each record of JSON Lines read from the FILEs in
order ('-' for standard input; standard input when there are none). Every pipe is compiled
first: an unknown command word, arguments that do not fit their command or an unterminated
quoted string stop the tool before it reads anything. `pipette serve` starts the playground:
a page at http://127.0.0.1:8421/ to try pipes over a dataset in the browser.

Options:
)";

// The line feed right after the opening parenthesis makes the blank line below the last option.
// The exit statuses are written out here, not taken from exit_status.hpp, so a change there needs
// one here too.
constexpr std::string_view kHelpAfterOptions = R"(
Inputs ending in .gz or starting with gzip's bytes are decompressed; other compressed
inputs (zstd, xz, bzip2, lz4, zip) are refused: decompress them first.

Examples:
  pipette 'static:AtEst | strtolower | strtoupper | prefix:b | md5'
  pipette -k 'static:4.5'                          # float64<TAB>4.5
  echo '{"name":"AtEst"}' | pipette -d - 'index:name | strtolower'
  pipette --json -d site.json 'index:user'         # {"id":7,"name":"Ann"}
  pipette -l 'index:name | md5' people.jsonl       # one digest per record
  pipette -l --set 'email=index:email | sha256' users.jsonl.gz > hashed.jsonl
  pipette -l --where 'index:level | eq:error' logs/*.jsonl
  pipette --check 'index:name | strtolowr'         # did you mean 'strtolower'?

Messages go to standard error, each with the part of its pipe under it: "error:" for a
fault of compiling or the error that ends the evaluation, "warning:" for a failed index
lookup (the evaluation goes on with nil). With --lines each is one line, "line N: command K:
warning: MESSAGE" or "line N: command K: MESSAGE", N counting every input line from 1; with
FILE operands "FILE:N:" in place of "line N:"; "--set PATH:" or "--where:" after it for
those pipes; with --lenient no "command K:". An input that cannot be opened or read is
reported and the run goes on with the next.

Exit status:
  0  success, also when the reader of standard output closes it early (as head does)
  1  the evaluation failed (running out of memory included), or its result has no JSON form;
     with --lines, a record failed
  2  a usage error, an input that cannot be opened or read, a dataset that is not a JSON
     object, standard output that cannot be written, or memory running out outside an
     evaluation
  3  a pipe does not compile (nothing was read or evaluated)
)";

// The words of a command, separated by spaces.
std::string wordsOf(const data::CommandInfo& command) {
  std::string words;
  for (const std::string_view word : command.words) {
    // The space goes before each word but the first, so the cell has none at its end to widen the
    // column.
    if (!words.empty()) words.push_back(' ');
    words.append(word);
  }
  return words;
}

// The min keeps the unsigned subtraction from wrapping round: at width 18, "--" gets 16 spaces,
// and a text of 20 bytes gets 18 - 18 = 0 and is written whole. Widths count bytes, so columns
// line up for ASCII text.
void appendPadded(std::string& out, std::string_view text, std::size_t width) {
  out.append(text);
  out.append(width - std::min(width, text.size()), ' ');
}

// Clamped in the same way, with the spaces first: at width 3, "7" gets two spaces, while "1234"
// gets none and pushes the rest of its row right by one.
void appendRightAligned(std::string& out, std::string_view text, std::size_t width) {
  out.append(width - std::min(width, text.size()), ' ');
  out.append(text);
}

// The width of an option as --help shows it ("-d, --dataset FILE"), before its description.
constexpr std::size_t kOptionWidth = 18;

// Appends one option of --help: `head`, then its description, each line after the first under
// the first.
void appendOptionHelp(std::string& out, std::string_view head, std::string_view description) {
  out.append("  ");
  appendPadded(out, head, kOptionWidth);
  out.append("  ");
  // For "a\nb" the first round writes "a" and the indent and sets start to 2; the second finds no
  // line feed and writes "b". On that last round `end - start` is far too large, and substr cuts
  // it to what is left. An empty description still gets its line feed.
  for (std::size_t start = 0;;) {
    const std::size_t end = description.find('\n', start);
    out.append(description.substr(start, end - start)).push_back('\n');
    if (end == std::string_view::npos) break;
    // 2 + 18 + 2 = 22 spaces: the indent, the head's column and the gap. A head longer than 18
    // bytes shifts only its own line.
    out.append(2 + kOptionWidth + 2, ' ');
    start = end + 1;
  }
}

}  // namespace

std::string helpText() {
  std::string text(kHelpBeforeOptions);
  for (const OptionSpec& optionRow : optionTable()) {
    // Four spaces stand in for a missing letter, as wide as "-d, ", so that the long names begin
    // in the same column.
    std::string head =
        optionRow.letter != '\0' ? std::string("-") + optionRow.letter + ", " : "    ";
    head.append("--").append(optionRow.name);
    if (optionRow.value == OptionValue::kRequired) head.append(" ").append(optionRow.valueName);
    // An optional value is shown as "--name[=VALUE]", since it has to be joined with an equals
    // sign; a required one is shown after a space.
    if (optionRow.value == OptionValue::kAfterEquals)
      head.append("[=").append(optionRow.valueName).append("]");
    appendOptionHelp(text, head, optionRow.help);
  }
  appendOptionHelp(text, "--", kEndOfOptionsHelp);
  text.append(kHelpAfterOptions);
  return text;
}

std::string versionText() {
  // Starting from a std::string makes each + a concatenation; two string literals could not be
  // added.
  return std::string("pipette ") + PIPETTE_VERSION + "\n";
}

namespace {

// The extra commands of `set`, when it has them: each signature and the kinds it serves (for
// length, join and tojson the kinds the extras add).
void appendExtras(std::string& table, const data::Commands& set) {
  // The rows hold copies of the strings, so they do not depend on the list once the loop over it
  // has ended.
  std::vector<std::pair<std::string, std::string>> rows;
  std::size_t width = 0;
  for (const data::CommandInfo& command : set.List()) {
    if (!command.extra) continue;
    rows.emplace_back(command.signature, command.servedBy);
    width = std::max(width, command.signature.size());
  }
  // Without extras nothing is appended, not even the heading.
  if (rows.empty()) return;
  table.append(
      "\nExtra commands, which compiled pipes use unless --builtin-only is given\n"
      "(docs/extras.md):\n");
  for (const auto& [signature, servedBy] : rows) {
    table.append("  ");
    appendPadded(table, signature, width);
    table.append("  ");
    table.append(servedBy);
    table.push_back('\n');
  }
}

}  // namespace

std::string commandsTable(const data::Commands& set) {
  // `name` is a view, so the text behind it must outlive the rows. `commands` below is a named
  // local for the whole function, which keeps a view into one of its entries valid until the table
  // is written.
  struct Row {
    std::int64_t key;
    std::string_view name;
    std::string words;
    std::string servedBy;
  };
  // The built-in set as the library lists it; the structural `|` and `:` are words too.
  std::vector<Row> rows;
  for (const data::CommandGroup& group : data::commandGroups()) {
    if (group.key == data::PipeSymbol || group.key == data::PipeCmdDelimiter) {
      rows.push_back(
          {group.key, group.name, std::string(group.words.front()), std::string(group.servedBy)});
    }
  }
  // These rows come from a default-constructed Commands, not from `set`, which only supplies the
  // section of extras at the end.
  const std::vector<data::CommandInfo> commands = data::Commands().List();
  for (const data::CommandInfo& command : commands) {
    rows.push_back({command.key, command.constant, wordsOf(command), command.servedBy});
  }
  // The structural rows were added first and are moved to their place by key here. A stable sort
  // keeps rows of equal key in the order they were added.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.key < b.key; });

  constexpr std::string_view kKey = "KEY";
  constexpr std::string_view kName = "CONSTANT";
  constexpr std::string_view kWords = "WORDS";
  constexpr std::string_view kServedBy = "SERVED BY";
  // Starting from the headings' sizes keeps a column from being narrower than its heading, even
  // when all its cells are short.
  std::size_t nameWidth = kName.size();
  std::size_t wordsWidth = kWords.size();
  for (const Row& row : rows) {
    nameWidth = std::max(nameWidth, row.name.size());
    wordsWidth = std::max(wordsWidth, row.words.size());
  }

  std::string table;
  // The widths are captured by reference and must be final before the first call. The key column
  // is fixed at the three bytes of "KEY", and the last column is not padded, so rows get no
  // trailing spaces from it.
  const auto appendRow = [&](std::string_view key, std::string_view name, std::string_view words,
                             std::string_view servedBy) {
    appendRightAligned(table, key, kKey.size());
    table.append("  ");
    appendPadded(table, name, nameWidth);
    table.append("  ");
    appendPadded(table, words, wordsWidth);
    table.append("  ");
    table.append(servedBy);
    table.push_back('\n');
  };
  appendRow(kKey, kName, kWords, kServedBy);
  for (const Row& row : rows) {
    // The temporary from to_string lives until the call returns, and by then its bytes have been
    // copied into `table`.
    appendRow(std::to_string(row.key), row.name, row.words, row.servedBy);
  }
  table.append("\nArguments may be double-quoted, with \\ as the escape byte: static:\"a b\".\n");
  appendExtras(table, set);
  return table;
}

}  // namespace pipette::cli
