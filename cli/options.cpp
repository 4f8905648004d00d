#include "cli/options.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "pipette/data/text/quote.hpp"

namespace pipette::cli {
namespace {

constexpr unsigned kMaxJobs = 1024;

// The options that take a value, by their long names.
enum class Valued { kDataset, kJobs, kPipe, kSet, kWhere };

// The state of one left-to-right pass over the arguments.
class OptionParser {
 public:
  explicit OptionParser(std::span<const char* const> args) : args_(args) {}

  ParsedOptions run() {
    bool optionsEnded = false;
    for (next_ = 0; next_ < args_.size() && ok();) {
      const std::string_view arg = args_[next_++];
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
    if (ok()) checkModes();
    if (ok()) checkOperands();
    if (ok()) checkCombinations();
    return std::move(result_);
  }

 private:
  [[nodiscard]] bool ok() const noexcept { return result_.error.empty(); }
  Options& options() noexcept { return result_.options; }

  void fail(std::string message) {
    if (ok()) result_.error = std::move(message);
  }

  // --commands, --help and --version each choose what the tool does instead of an evaluation,
  // as `shown` spells it; one of them may be given, any number of times.
  void chooseAction(Action action, std::string_view shown) {
    if (options().action != Action::kEvaluate && options().action != action) {
      return fail(actionOption_ + " cannot be combined with " + std::string(shown));
    }
    options().action = action;
    actionOption_ = std::string(shown);
  }

  static std::optional<Valued> valuedOption(std::string_view name) {
    if (name == "dataset") return Valued::kDataset;
    if (name == "jobs") return Valued::kJobs;
    if (name == "pipe") return Valued::kPipe;
    if (name == "set") return Valued::kSet;
    if (name == "where") return Valued::kWhere;
    return std::nullopt;
  }

  void longOption(std::string_view body) {
    const std::size_t equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    const bool hasValue = equals != std::string_view::npos;
    const std::string shown = "--" + std::string(name);
    if (const auto valued = valuedOption(name)) {
      if (hasValue) return setValue(*valued, body.substr(equals + 1), shown);
      return takeValue(*valued, shown);
    }
    if (name == "color") return setColor(hasValue ? body.substr(equals + 1) : "always");
    if (!isFlag(name)) return fail("unknown option " + data::quote(shown));
    if (hasValue) return fail("option " + data::quote(shown) + " takes no value");
    flag(name, shown);
  }

  static bool isFlag(std::string_view name) {
    for (const std::string_view flag :
         {"kind", "json", "lines", "commands", "help", "version", "check", "fix", "lenient",
          "strict-set", "progress", "stats"}) {
      if (name == flag) return true;
    }
    return false;
  }

  // Sets the flag `name`, given as `shown`.
  void flag(std::string_view name, std::string_view shown) {
    if (name == "kind") options().form.kind = true;
    if (name == "json") options().form.json = true;
    if (name == "lines") options().lines = true;
    if (name == "check") options().check = true;
    if (name == "fix") options().fix = true;
    if (name == "lenient") options().lenient = true;
    if (name == "strict-set") options().strictSet = true;
    if (name == "progress") options().progress = true;
    if (name == "stats") options().stats = true;
    if (name == "commands") chooseAction(Action::kCommands, shown);
    if (name == "help") chooseAction(Action::kHelp, shown);
    if (name == "version") chooseAction(Action::kVersion, shown);
  }

  void shortOptions(std::string_view letters) {
    for (std::size_t i = 0; i < letters.size() && ok(); ++i) {
      const std::string shown = std::string("-") + letters[i];
      switch (letters[i]) {
        case 'k':
          flag("kind", shown);
          break;
        case 'l':
          flag("lines", shown);
          break;
        case 'h':
          flag("help", shown);
          break;
        case 'd':
        case 'j':
        case 'e': {
          const Valued valued = letters[i] == 'd'   ? Valued::kDataset
                                : letters[i] == 'j' ? Valued::kJobs
                                                    : Valued::kPipe;
          // The rest of the argument, if any, is the value.
          if (i + 1 < letters.size()) return setValue(valued, letters.substr(i + 1), shown);
          return takeValue(valued, shown);
        }
        default:
          return fail("unknown option " + data::quote(shown));
      }
    }
  }

  static std::string_view valueName(Valued valued) {
    switch (valued) {
      case Valued::kDataset:
        return "a FILE";
      case Valued::kJobs:
        return "a number";
      case Valued::kPipe:
      case Valued::kWhere:
        return "a PIPE";
      case Valued::kSet:
        return "KEY=PIPE";
    }
    return "a value";
  }

  void takeValue(Valued valued, std::string_view option) {
    if (next_ >= args_.size()) {
      return fail("option " + data::quote(option) + " needs " + std::string(valueName(valued)));
    }
    setValue(valued, args_[next_++], option);
  }

  void setValue(Valued valued, std::string_view value, std::string_view option) {
    switch (valued) {
      case Valued::kDataset:
        if (value.empty()) return fail("option " + data::quote(option) + " needs a FILE");
        options().input = std::string(value);
        return;
      case Valued::kJobs:
        return setJobs(value, option);
      case Valued::kPipe:
        if (pipeOption_) return fail("option " + data::quote(option) + " given twice");
        pipeOption_ = std::string(value);
        return;
      case Valued::kWhere:
        options().where.emplace_back(value);
        return;
      case Valued::kSet:
        return addSet(value, option);
    }
  }

  void addSet(std::string_view value, std::string_view option) {
    const std::size_t equals = value.find('=');
    if (equals == std::string_view::npos) {
      return fail("option " + data::quote(option) + " needs KEY=PIPE, not " + data::quote(value));
    }
    const std::string key(value.substr(0, equals));
    for (const SetOption& set : options().set) {
      if (set.key == key) return fail("--set " + data::quote(key) + " given twice");
    }
    options().set.push_back({key, std::string(value.substr(equals + 1))});
  }

  void setJobs(std::string_view text, std::string_view option) {
    unsigned jobs = 0;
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
    const bool shaped = !o.set.empty() || !o.where.empty();
    std::size_t first = 0;
    if (pipeOption_) {
      o.pipe = pipeOption_;
    } else if (!shaped && !operands_.empty()) {
      o.pipe = operands_.front();
      first = 1;
    }
    if (o.action != Action::kEvaluate) {
      if (o.pipe || !operands_.empty()) fail(actionOption_ + " takes no PIPE");
      return;
    }
    if (!o.pipe && !shaped) return fail("missing PIPE");
    if (first < operands_.size() && !o.lines) {
      return fail("unexpected operand " + data::quote(operands_[first]));
    }
    o.files.assign(operands_.begin() + static_cast<std::ptrdiff_t>(first), operands_.end());
  }

  // The options that need another, whatever the operands.
  void checkModes() {
    const Options& o = options();
    if (o.check && o.lenient) return fail("--check cannot be combined with --lenient");
    if (o.fix && !o.check) return fail("--fix needs --check");
    if (o.fix && (!o.set.empty() || !o.where.empty())) {
      return fail("--fix mends one PIPE: it cannot be combined with --set or --where");
    }
    if (o.action != Action::kEvaluate || o.lines) return;
    const std::pair<bool, std::string_view> linesOnly[] = {
        {!o.set.empty(), "--set"},  {!o.where.empty(), "--where"}, {o.strictSet, "--strict-set"},
        {o.progress, "--progress"}, {o.stats, "--stats"},
    };
    for (const auto& [given, name] : linesOnly) {
      if (given) return fail(std::string(name) + " needs --lines");
    }
  }

  void checkCombinations() {
    const Options& o = options();
    if (o.action != Action::kEvaluate || !o.lines) return;
    if (!o.set.empty() && o.pipe) {
      return fail("--set cannot be combined with a PIPE: with --set the record is written");
    }
    if (!o.pipe && (o.form.kind || o.form.json)) {
      return fail(std::string(o.form.kind ? "--kind" : "--json") +
                  " needs a PIPE: without one the record is written as JSON");
    }
    if (o.strictSet && o.set.empty()) return fail("--strict-set needs --set");
    if (o.input && !o.files.empty()) return fail("--dataset cannot be combined with FILE operands");
  }

  std::span<const char* const> args_;
  std::size_t next_ = 0;
  std::vector<std::string> operands_;
  std::optional<std::string> pipeOption_;
  std::string actionOption_;  // how the action of the options was given: "--help", "-h", ...
  ParsedOptions result_;
};

}  // namespace

ParsedOptions parseOptions(std::span<const char* const> args) {
  return OptionParser(args).run();
}

}  // namespace pipette::cli
