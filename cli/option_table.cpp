/*
 * Keeps the command line's options in one constant table and answers questions about them: the
 * rows themselves, the fixed words an option accepts, whether it belongs to the lines mode, and
 * which name lies nearest to a given one. The nearest name is found by running an edit distance
 * over the table, row by row. Nothing here changes at run time, so calls may come in any order,
 * and the spans and pointers handed out stay valid for the whole run.
 */
#include "cli/option_table.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace pipette::cli {
namespace {

using enum OptionId;
using enum OptionValue;

// Each row gives the id, the short letter ('\0' when there is none), the long name, whether a
// value is taken, two wordings of that value, and the help text with its line breaks already in
// place. The array's size is deduced, so a new row needs no count changed. Row order matters to
// closestOption, which settles ties by it. Defaults quoted in the texts, such as 8421, are plain
// words that nothing here ties to the code applying them.
constexpr std::array kOptions = {
    OptionSpec{kDataset, 'd', "dataset", kRequired, "FILE", "a FILE",
               "the dataset: the JSON object in FILE ('-' for standard input);\n"
               "with --lines, the file of records instead of FILE operands"},
    OptionSpec{kLines, 'l', "lines", kNone, "", "",
               "read JSON Lines, one object per line, and evaluate the pipes over each\n"
               "record; with PIPE, writes one line per record (a failed record: <nil>)"},
    OptionSpec{kPipe, 'e', "pipe", kRequired, "PIPE", "a PIPE",
               "PIPE as an option: every operand is then a FILE"},
    OptionSpec{kSet, '\0', "set", kRequired, "PATH=PIPE", "PATH=PIPE",
               "with --lines, write each record with PIPE's result (as JSON) at PATH:\n"
               "a key, or a path into nested objects (user.email; a part holding '.'\n"
               "in double quotes, \"a.b\"). A replaced member keeps its place, a new\n"
               "one goes last in its object, a missing object is made, the rest of the\n"
               "line keeps its bytes; may repeat, each PIPE sees the record as read.\n"
               "A record whose --set fails, or whose PATH goes through a value that\n"
               "is no object, is written unchanged"},
    OptionSpec{kDelete, '\0', "delete", kRequired, "PATH", "a PATH",
               "with --lines, write each record without its member at PATH (a path\n"
               "as for --set), the rest of the line keeping its bytes; may repeat, and\n"
               "a record without the member is written as it is"},
    OptionSpec{kStrictSet, '\0', "strict-set", kNone, "", "",
               "drop a record whose --set fails instead"},
    OptionSpec{kWhere, '\0', "where", kRequired, "PIPE", "a PIPE",
               "with --lines, keep only the records for which PIPE yields true (may\n"
               "repeat: all must); alone, the kept records are written unchanged\n"
               "(with --where or --set every operand is a FILE; give PIPE with -e)"},
    OptionSpec{kCountBy, '\0', "count-by", kRequired, "PIPE", "a PIPE",
               "with --lines, write at the end each distinct result of PIPE with the\n"
               "records that gave it, the most frequent first (--json: one object)"},
    OptionSpec{kSum, '\0', "sum", kRequired, "PIPE", "a PIPE",
               "with --lines, write at the end the count, sum, minimum, maximum and\n"
               "mean of PIPE's numeric results (--json: one object)"},
    OptionSpec{kTsv, '\0', "tsv", kNone, "", "",
               "with --lines, write each record as a row of tab-separated columns, one\n"
               "per -e PIPE (may repeat), with \\t, \\n, \\r and \\\\ escaped in a cell"},
    OptionSpec{kCsv, '\0', "csv", kNone, "", "",
               "as --tsv, comma-separated, cells quoted as RFC 4180 says"},
    OptionSpec{kHeader, '\0', "header", kRequired, "NAME,...", "NAME,...",
               "with --tsv or --csv, write first a row of the names, one per column"},
    OptionSpec{kJobs, 'j', "jobs", kRequired, "N", "a number",
               "with --lines, evaluate on N threads, no more than the cores available\n"
               "(default: those cores, at most 16); the output is the same, in input\n"
               "order, whatever N is"},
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
    OptionSpec{kMissing, '\0', "missing", kRequired, "WHAT", "warn, count or quiet",
               "with --lines, what to do with the warnings of records (failed index\n"
               "lookups): count (the default) writes one line per warning at the end\n"
               "with its records and the first; warn writes each; quiet none. Errors\n"
               "are always written"},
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
    OptionSpec{kPort, '\0', "port", kRequired, "N", "a port number",
               "with serve, listen on port N (default 8421; 0 picks a free one)"},
    OptionSpec{kHost, '\0', "host", kRequired, "HOST", "a HOST",
               "with serve, listen on HOST (default 127.0.0.1); any other address\n"
               "than the loopback one opens the playground to the network"},
    OptionSpec{kOpen, '\0', "open", kNone, "", "",
               "with serve, open the playground in the browser (xdg-open)"},
    OptionSpec{kCommands, '\0', "commands", kNone, "", "",
               "list every command word and the kinds of value it serves"},
    OptionSpec{kHelp, 'h', "help", kNone, "", "", "show this help"},
    OptionSpec{kVersion, '\0', "version", kNone, "", "", "show the version"},
};

// The same words are written out again in the row of --color, as those of kMissingChoices are in
// the row of --missing, so a new choice has to be added in both places.
constexpr std::array<std::string_view, 3> kColorChoices = {"auto", "always", "never"};
constexpr std::array<std::string_view, 3> kMissingChoices = {"warn", "count", "quiet"};

// The edits (insertions, deletions, substitutions, swaps of two neighbours) between two short
// names; kLongest for a longer one.
std::size_t editDistance(std::string_view a, std::string_view b) noexcept {
  // The rows need b.size() + 1 cells, so the longest name let through has 63 characters and fills
  // all 64. A longer one gets 64 as its distance, far above what closestOption accepts.
  constexpr std::size_t kLongest = 64;
  if (a.size() >= kLongest || b.size() >= kLongest) return kLongest;
  // Only three rows of the distance table are kept: `row` for the first i characters of `a`,
  // `previous` for i - 1 and `before` for i - 2, the last needed just for swaps.
  std::array<std::size_t, kLongest> before{}, previous{}, row{};
  // Row zero: reaching j characters of `b` from nothing takes j insertions. With an empty `a` this
  // is already the answer.
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    before = previous;
    previous = row;
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      // The cheapest of dropping a character of `a`, adding one of `b`, or turning one into the
      // other, which is free when they are equal.
      row[j] = std::min({previous[j] + 1, row[j - 1] + 1, substitution});
      // Two neighbours that are crossed count as one edit on top of the distance before both. For
      // "jsno" against "json", at i = 4 and j = 4, before[2] is 0 ("js" against "js"), so the
      // result is 1 where substitutions alone would give 2. The test i > 1 also keeps `before`
      // from being read while it holds no real row.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
  }
  return row[b.size()];
}

}  // namespace

std::span<const OptionSpec> optionTable() noexcept {
  return kOptions;
}

// Gives the words an option's value is limited to. An empty span means that no fixed list is kept
// for the id, not that the option takes no value: --jobs gets one too.
std::span<const std::string_view> optionChoices(OptionId id) noexcept {
  if (id == kColor) return kColorChoices;
  if (id == kMissing) return kMissingChoices;
  return {};
}

// Options that also serve outside the lines mode, such as -d, -e and --json, are left to the
// default. So is an id added later: it counts as not tied to --lines until it is listed here.
bool linesOnly(OptionId id) noexcept {
  switch (id) {
    case kSet:
    case kDelete:
    case kStrictSet:
    case kWhere:
    case kJobs:
    case kProgress:
    case kStats:
    case kMissing:
    case kCountBy:
    case kSum:
    case kTsv:
    case kCsv:
    case kHeader:
      return true;
    default:
      return false;
  }
}

// Returns a row of the table itself, or nullptr when no name is near enough. An empty `name` finds
// nothing, as its distance to a name is that name's length, at least 3 here.
const OptionSpec* closestOption(std::string_view name) noexcept {
  const OptionSpec* closest = nullptr;
  // One above the largest distance accepted, so at most two edits are forgiven.
  std::size_t best = 3;
  for (const OptionSpec& optionRow : kOptions) {
    const std::size_t distance = editDistance(name, optionRow.name);
    // The edits must also be fewer than half the option's length, or short names would match
    // nearly anything: "st" finds "set" (2 * 1 < 3), but "sx", two edits away, does not (4 is not
    // below 3). Since the first test is strict, the earlier row wins a tie: "xsv" is one edit from
    // both "tsv" and "csv" and gives "tsv".
    if (distance < best && 2 * distance < optionRow.name.size()) {
      best = distance;
      closest = &optionRow;
    }
  }
  return closest;
}

}  // namespace pipette::cli
