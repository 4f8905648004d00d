/*
 * Turns the argument list into an Options value or a single usage message. One OptionParser passes
 * over the arguments from left to right, keeping each as an operand or handing it to apply, which
 * stores the option's effect. What the operands mean depends on options that may come later, so
 * checkOperands assigns PIPE and the FILEs after the pass, and checkCombinations then relies on
 * that result. The first failure stops the pass and skips the remaining checks. Apart from
 * parsing, compileCommands picks the command set that pipes compile against.
 */
#include "cli/options.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "cli/option_table.hpp"
#include "cli/set_path.hpp"
#include "pipette/data/text/quote.hpp"

namespace pipette::cli {
namespace {

constexpr unsigned kMaxJobs = 1024;

const OptionSpec* optionNamed(std::string_view name) {
  for (const OptionSpec& optionRow : optionTable()) {
    if (optionRow.name == name) return &optionRow;
  }
  return nullptr;
}

const OptionSpec* optionLettered(char letter) {
  for (const OptionSpec& optionRow : optionTable()) {
    // Rows without a short form hold '\0', which must not count as a letter.
    if (optionRow.letter != '\0' && optionRow.letter == letter) return &optionRow;
  }
  return nullptr;
}

// The state of one left-to-right pass over the arguments.
class OptionParser {
 public:
  explicit OptionParser(std::span<const char* const> args) : args_(args) {}

  // Call it once: the result is moved out at the end, and the collected operands are not cleared.
  ParsedOptions run() {
    bool optionsEnded = false;
    next_ = 0;
    // `serve` is a command word only as the very first argument; in `-l serve` it is an ordinary
    // operand. actionOption_ lets a later --help be reported against it.
    if (!args_.empty() && std::string_view(args_[0]) == "serve") {
      options().action = Action::kServe;
      actionOption_ = "serve";
      next_ = 1;
    }
    // The loop header has no step because takeValue may also advance next_, past an option's
    // value.
    for (; next_ < args_.size() && ok();) {
      const std::string_view arg = args_[next_++];
      // A lone `-` and an empty argument are operands, and after `--` so is everything, a second
      // `--` included. This test must come first, or `-x` after `--` would be read as an option.
      if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
        operands_.emplace_back(arg);
      } else if (arg == "--") {
        optionsEnded = true;
      } else if (arg.starts_with("--")) {
        longOption(arg.substr(2));
      } else {
        shortOptions(arg.substr(1));
      }
    }
    // The order decides which of several problems is named, and checkCombinations needs the pipe,
    // files and columns that checkOperands fills in.
    if (ok()) checkModes();
    if (ok()) checkOperands();
    if (ok()) checkCombinations();
    return std::move(result_);
  }

 private:
  // An empty message is what marks success, so a call of fail must pass some text.
  [[nodiscard]] bool ok() const noexcept { return result_.error.empty(); }
  Options& options() noexcept { return result_.options; }

  void fail(std::string message) {
    if (ok()) result_.error = std::move(message);
  }

  // --commands, --help and --version each choose what the tool does instead of an evaluation,
  // as `shown` spells it; one of them may be given, any number of times.
  void chooseAction(Action action, std::string_view shown) {
    // kEvaluate stands for no choice yet. `-h --help` passes because both ask for the same action,
    // while `serve --help` fails because kServe is already set.
    if (options().action != Action::kEvaluate && options().action != action) {
      return fail(actionOption_ + " cannot be combined with " + std::string(shown));
    }
    options().action = action;
    actionOption_ = std::string(shown);
  }

  void longOption(std::string_view body) {
    const std::size_t equals = body.find('=');
    // Without `=`, substr takes the whole body. With several, only the first splits: `--set=a=b`
    // has the name `set` and the value `a=b`.
    const std::string_view name = body.substr(0, equals);
    // An absent value and an empty one differ: `--color` gives nullopt, `--color=` an empty
    // string, which setColor rejects.
    const std::optional<std::string_view> value =
        equals != std::string_view::npos ? std::optional(body.substr(equals + 1)) : std::nullopt;
    const std::string shown = "--" + std::string(name);
    const OptionSpec* optionRow = optionNamed(name);
    if (optionRow == nullptr) {
      std::string message = "unknown option " + data::quote(shown);
      if (const OptionSpec* closest = closestOption(name)) {
        message += "; did you mean " + data::quote("--" + std::string(closest->name)) + "?";
      }
      return fail(std::move(message));
    }
    switch (optionRow->value) {
      case OptionValue::kRequired:
        if (value) return apply(*optionRow, value, shown);
        return takeValue(*optionRow, shown);
      case OptionValue::kAfterEquals:
        // The next argument is not consumed here, so in `--color never` the word `never` becomes
        // an operand.
        return apply(*optionRow, value, shown);
      case OptionValue::kNone:
        if (value) return fail("option " + data::quote(shown) + " takes no value");
        return apply(*optionRow, std::nullopt, shown);
    }
  }

  // Flags take effect one by one, and the first letter that takes a value ends the walk: `-kdFILE`
  // sets kind and gives -d the value `FILE`, but in `-dk` the value is `k`.
  void shortOptions(std::string_view letters) {
    for (std::size_t i = 0; i < letters.size() && ok(); ++i) {
      const std::string shown = std::string("-") + letters[i];
      const OptionSpec* optionRow = optionLettered(letters[i]);
      if (optionRow == nullptr) return fail("unknown option " + data::quote(shown));
      if (optionRow->value == OptionValue::kNone) {
        apply(*optionRow, std::nullopt, shown);
        continue;
      }
      // The rest of the argument, if any, is the value.
      if (i + 1 < letters.size()) return apply(*optionRow, letters.substr(i + 1), shown);
      return takeValue(*optionRow, shown);
    }
  }

  // The next argument is taken whatever it looks like, so a value may start with `-`, and even
  // `--` is consumed as one without ending the options.
  void takeValue(const OptionSpec& optionRow, std::string_view option) {
    if (next_ >= args_.size()) {
      return fail("option " + data::quote(option) + " needs " + std::string(optionRow.needs));
    }
    apply(optionRow, std::string_view(args_[next_++]), option);
  }

  // What the option of `optionRow`, given as `option`, does with its value (none for a flag, or for
  // an optional value not given).
  void apply(const OptionSpec& optionRow, std::optional<std::string_view> value,
             std::string_view option) {
    Options& o = options();
    // Only noted here, since --lines may still follow; checkModes reports the first such option if
    // it did not.
    if (linesOnly(optionRow.id) && linesOnlyGiven_.empty()) linesOnlyGiven_ = std::string(option);
    switch (optionRow.id) {
      case OptionId::kDataset:
        // The dereferences of value in this switch rely on the option's table row being kRequired,
        // for which longOption and shortOptions always pass a value.
        if (value->empty()) return fail("option " + data::quote(option) + " needs a FILE");
        o.input = std::string(*value);
        return;
      case OptionId::kJobs:
        return setJobs(*value, option);
      case OptionId::kPipe:
        // A second pipe is an error only without --tsv or --csv, which may come later, so its
        // spelling is kept for checkOperands.
        if (!pipeOptions_.empty() && secondPipe_.empty()) secondPipe_ = std::string(option);
        pipeOptions_.emplace_back(*value);
        return;
      case OptionId::kTsv:
      case OptionId::kCsv: {
        const ColumnFormat format =
            optionRow.id == OptionId::kTsv ? ColumnFormat::kTsv : ColumnFormat::kCsv;
        if (o.columnFormat != ColumnFormat::kNone && o.columnFormat != format) {
          return fail("--tsv cannot be combined with --csv");
        }
        o.columnFormat = format;
        return;
      }
      case OptionId::kHeader:
        // A repeated --header replaces the earlier names. Empty names are kept: `a,,b` gives
        // three, and an empty value gives one. For the last name comma is npos, and substr cuts
        // the oversized length to what is left.
        o.header.clear();
        for (std::size_t start = 0;;) {
          const std::size_t comma = value->find(',', start);
          o.header.emplace_back(value->substr(start, comma - start));
          if (comma == std::string_view::npos) break;
          start = comma + 1;
        }
        return;
      case OptionId::kWhere:
        o.where.emplace_back(*value);
        return;
      case OptionId::kCountBy:
      case OptionId::kSum: {
        std::optional<std::string>& aggregate = optionRow.id == OptionId::kSum ? o.sum : o.countBy;
        // Both are tested, so repeating the same option fails just as giving one of each does.
        if (o.sum || o.countBy) {
          return fail("option " + data::quote(option) + " cannot be combined with " +
                      (o.sum ? "--sum" : "--count-by") + ": give one of them");
        }
        aggregate = std::string(*value);
        return;
      }
      case OptionId::kSet:
        return addSet(*value, option);
      case OptionId::kDelete:
        return addDelete(*value, option);
      case OptionId::kColor:
        return setColor(value.value_or("always"));
      case OptionId::kMissing:
        return setMissing(*value, option);
      case OptionId::kKind:
        o.form.kind = true;
        return;
      case OptionId::kJson:
        o.form.json = true;
        return;
      case OptionId::kLines:
        o.lines = true;
        return;
      case OptionId::kCheck:
        o.check = true;
        return;
      case OptionId::kFix:
        o.fix = true;
        return;
      case OptionId::kLenient:
        o.lenient = true;
        return;
      case OptionId::kBuiltinOnly:
        o.builtinOnly = true;
        return;
      case OptionId::kStrictSet:
        o.strictSet = true;
        return;
      case OptionId::kProgress:
        o.progress = true;
        return;
      case OptionId::kStats:
        o.stats = true;
        return;
      case OptionId::kPort:
        return setPort(*value, option);
      case OptionId::kHost:
        if (value->empty()) return fail("option " + data::quote(option) + " needs a HOST");
        o.host = std::string(*value);
        serveOption_ = std::string(option);
        return;
      case OptionId::kOpen:
        o.open = true;
        serveOption_ = std::string(option);
        return;
      case OptionId::kCommands:
        return chooseAction(Action::kCommands, option);
      case OptionId::kHelp:
        return chooseAction(Action::kHelp, option);
      case OptionId::kVersion:
        return chooseAction(Action::kVersion, option);
    }
  }

  // --set PATH=PIPE: PATH ends at the first `=` outside a part in double quotes.
  void addSet(std::string_view value, std::string_view option) {
    const std::size_t equals = setPathEnd(value);
    // A result at or past the end means that no separating `=` was found. Later ones belong to the
    // pipe: `a.b=x=y` gives the key `a.b` and the pipe `x=y`.
    if (equals >= value.size()) {
      return fail("option " + data::quote(option) + " needs PATH=PIPE, not " + data::quote(value));
    }
    const std::string key(value.substr(0, equals));
    SetOption set{key, std::string(value.substr(equals + 1)), {}};
    if (!readPath(key, option, set.path)) return;
    // Paths are compared as typed, before anything is stored. The clash with --delete is tested
    // both here and in addDelete, because either option may come first.
    for (const SetOption& other : options().set) {
      if (other.key == key) return fail("--set " + data::quote(key) + " given twice");
    }
    for (const SetPath& removed : options().remove) {
      if (removed.text == key) return fail("--delete " + data::quote(key) + " is set by --set too");
    }
    options().set.push_back(std::move(set));
  }

  // --delete PATH; the same PATH twice is taken out once.
  void addDelete(std::string_view value, std::string_view option) {
    SetPath path;
    if (!readPath(value, option, path)) return;
    for (const SetOption& set : options().set) {
      if (set.key == value) {
        return fail("--delete " + data::quote(value) + " is set by --set too");
      }
    }
    for (const SetPath& removed : options().remove) {
      if (removed.text == value) return;
    }
    options().remove.push_back(std::move(path));
  }

  bool readPath(std::string_view text, std::string_view option, SetPath& path) {
    std::string error;
    if (parseSetPath(text, path, error)) return true;
    fail("option " + data::quote(option) + ": " + error);
    return false;
  }

  void setJobs(std::string_view text, std::string_view option) {
    unsigned jobs = 0;
    // Four characters suffice for kMaxJobs, so `0008` passes and `00008` does not; a larger bound
    // needs a larger limit. On longer or non-digit text the unsigned sum may wrap, but valid is
    // false then and the number goes unused.
    bool valid = !text.empty() && text.size() <= 4;
    for (const char c : text) {
      valid = valid && c >= '0' && c <= '9';
      jobs = jobs * 10 + static_cast<unsigned>(c - '0');
    }
    if (!valid || jobs < 1 || jobs > kMaxJobs) {
      return fail("option " + data::quote(option) + " needs a number from 1 to " +
                  std::to_string(kMaxJobs) + ", not " + data::quote(text));
    }
    options().jobs = jobs;
  }

  void setPort(std::string_view text, std::string_view option) {
    unsigned port = 0;
    // As in setJobs, with five characters as the limit: their largest number, 99999, still fits
    // and is rejected by the range test. Unlike there, 0 is accepted.
    bool valid = !text.empty() && text.size() <= 5;
    for (const char c : text) {
      valid = valid && c >= '0' && c <= '9';
      port = port * 10 + static_cast<unsigned>(c - '0');
    }
    if (!valid || port > 65535) {
      return fail("option " + data::quote(option) + " needs a port number from 0 to 65535, not " +
                  data::quote(text));
    }
    options().port = port;
    serveOption_ = std::string(option);
  }

  void setMissing(std::string_view what, std::string_view option) {
    if (what == "warn") {
      options().missing = MissingMode::kWarn;
    } else if (what == "count") {
      options().missing = MissingMode::kCount;
    } else if (what == "quiet") {
      options().missing = MissingMode::kQuiet;
    } else {
      fail("option " + data::quote(option) + " needs warn, count or quiet, not " +
           data::quote(what));
    }
  }

  void setColor(std::string_view when) {
    if (when == "auto") {
      options().color = ColorChoice::kAuto;
    } else if (when == "always") {
      options().color = ColorChoice::kAlways;
    } else if (when == "never") {
      options().color = ColorChoice::kNever;
    } else {
      fail("option \"--color\" needs auto, always or never, not " + data::quote(when));
    }
  }

  // Which operand is PIPE, and which are FILEs.
  void checkOperands() {
    Options& o = options();
    const bool shaped =
        !o.set.empty() || !o.remove.empty() || !o.where.empty() || o.countBy || o.sum;
    // The index of the first FILE operand. In `-l PIPE a b` it becomes 1 and the files are a and
    // b; in `-l --where P a b` it stays 0, since a shaping option leaves no PIPE among the
    // operands.
    std::size_t first = 0;
    if (pipeOptions_.size() > 1 && o.columnFormat == ColumnFormat::kNone) {
      return fail("option " + data::quote(secondPipe_) +
                  " given twice: several pipes are the columns of --tsv or --csv");
    }
    if (!pipeOptions_.empty()) {
      o.pipe = pipeOptions_.front();
    } else if (!shaped && !operands_.empty()) {
      o.pipe = operands_.front();
      first = 1;
    }
    if (o.action != Action::kEvaluate) {
      // The operands are tested as well as the pipe, because after -e or a shaping option they are
      // not moved into o.pipe.
      if (o.pipe || !operands_.empty()) fail(actionOption_ + " takes no PIPE");
      return;
    }
    if (!o.pipe && !shaped) return fail("missing PIPE");
    if (first < operands_.size() && !o.lines) {
      return fail("unexpected operand " + data::quote(operands_[first]));
    }
    o.files.assign(operands_.begin() + static_cast<std::ptrdiff_t>(first), operands_.end());
    if (o.columnFormat != ColumnFormat::kNone && o.pipe) {
      // The columns are every -e PIPE, or PIPE alone.
      o.columns = pipeOptions_.empty() ? std::vector<std::string>{*o.pipe} : pipeOptions_;
    }
  }

  // The options that need another, whatever the operands.
  void checkModes() {
    const Options& o = options();
    if (o.check && o.lenient) return fail("--check cannot be combined with --lenient");
    if (o.fix && !o.check) return fail("--fix needs --check");
    if (o.fix && (!o.set.empty() || !o.where.empty())) {
      return fail("--fix mends one PIPE: it cannot be combined with --set or --where");
    }
    if (o.action != Action::kServe && !serveOption_.empty()) {
      return fail(serveOption_ + " needs serve (pipette serve " + serveOption_ + " ...)");
    }
    if (o.action != Action::kEvaluate || o.lines) return;
    if (!linesOnlyGiven_.empty()) return fail(linesOnlyGiven_ + " needs --lines");
  }

  void checkCombinations() {
    const Options& o = options();
    // If --lines is missing, checkModes has already refused the options that need it, so only
    // evaluations by line are checked here.
    if (o.action != Action::kEvaluate || !o.lines) return;
    if (!o.remove.empty() && (o.pipe || o.countBy || o.sum)) {
      return fail("--delete cannot be combined with a PIPE: with --delete the record is written");
    }
    if (!o.set.empty() && o.pipe) {
      return fail("--set cannot be combined with a PIPE: with --set the record is written");
    }
    if (!o.header.empty() && o.columnFormat == ColumnFormat::kNone) {
      return fail("--header needs --tsv or --csv");
    }
    if (o.columnFormat != ColumnFormat::kNone) {
      const std::string name = o.columnFormat == ColumnFormat::kTsv ? "--tsv" : "--csv";
      if (!o.set.empty() || o.countBy || o.sum) {
        return fail(name + " cannot be combined with " +
                    (!o.set.empty() ? "--set"
                     : o.sum        ? "--sum"
                                    : "--count-by"));
      }
      // checkOperands fills columns from the pipes, so none are here for `-l --tsv --where P a`,
      // where a is a FILE.
      if (o.columns.empty()) return fail(name + " needs a PIPE per column (-e PIPE)");
      if (o.form.kind) return fail(name + " cannot be combined with --kind");
      // Names and pipes pair up one to one: `--header a,b` needs two -e options. An empty header
      // can only mean that --header was not given, since splitting yields at least one name.
      if (!o.header.empty() && o.header.size() != o.columns.size()) {
        return fail("--header names " + std::to_string(o.header.size()) +
                    " columns, and there are " + std::to_string(o.columns.size()) + " pipes");
      }
    }
    if (o.countBy || o.sum) {
      const std::string name = o.sum ? "--sum" : "--count-by";
      if (!o.set.empty()) return fail(name + " cannot be combined with --set");
      if (o.pipe)
        return fail(name + " cannot be combined with a PIPE: it writes what PIPE adds up to");
      if (o.form.kind) return fail(name + " cannot be combined with --kind");
    }
    // Without a pipe the records themselves are written, so --kind and --json would have no result
    // to shape.
    if (!o.pipe && !o.countBy && !o.sum && (o.form.kind || o.form.json)) {
      return fail(std::string(o.form.kind ? "--kind" : "--json") +
                  " needs a PIPE: without one the record is written as JSON");
    }
    if (o.strictSet && o.set.empty()) return fail("--strict-set needs --set");
    if (o.input && !o.files.empty()) return fail("--dataset cannot be combined with FILE operands");
  }

  std::span<const char* const> args_;
  std::size_t next_ = 0;
  std::vector<std::string> operands_;
  std::vector<std::string> pipeOptions_;  // every -e PIPE, in order
  std::string secondPipe_;                // how the second -e was given: "-e", "--pipe"
  std::string linesOnlyGiven_;  // the first option given that needs --lines, as given: "-j"
  std::string serveOption_;     // the last of --port, --host and --open given, if any
  std::string actionOption_;    // how the action of the options was given: "--help", "-h", ...
  ParsedOptions result_;
};

}  // namespace

ParsedOptions parseOptions(std::span<const char* const> args) {
  return OptionParser(args).run();
}

const data::Commands& compileCommands(const Options& options) {
  // Both sets are built on the first call, whichever is asked for, and live until the program
  // ends, so callers may keep the reference.
  static const data::Commands builtin;
  static const data::Commands extras = data::Commands::Extras();
  return options.builtinOnly ? builtin : extras;
}

}  // namespace pipette::cli
