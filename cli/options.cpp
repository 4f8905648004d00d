#include "cli/options.hpp"

#include <string>
#include <string_view>

#include "pipette/data/text/quote.hpp"

namespace pipette::cli {
namespace {

constexpr unsigned kMaxJobs = 1024;

// The state of one left-to-right pass over the arguments.
class OptionParser {
 public:
  explicit OptionParser(std::span<const char* const> args) : args_(args) {}

  ParsedOptions run() {
    bool optionsEnded = false;
    for (next_ = 0; next_ < args_.size() && ok();) {
      const std::string_view arg = args_[next_++];
      if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
        operand(arg);
      } else if (arg == "--") {
        optionsEnded = true;
      } else if (arg.starts_with("--")) {
        longOption(arg.substr(2));
      } else {
        shortOptions(arg.substr(1));
      }
    }
    if (ok()) checkOperands();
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

  void operand(std::string_view arg) {
    if (havePipe_) return fail("unexpected operand " + data::quote(arg));
    options().pipe = std::string(arg);
    havePipe_ = true;
  }

  void longOption(std::string_view body) {
    const std::size_t equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    const bool hasValue = equals != std::string_view::npos;
    if (name == "dataset") {
      if (hasValue) return setInput(body.substr(equals + 1), "--dataset");
      return takeInput("--dataset");
    }
    if (name == "jobs") {
      if (hasValue) return setJobs(body.substr(equals + 1), "--jobs");
      return takeJobs("--jobs");
    }
    const std::string shown = "--" + std::string(name);
    if (!isFlag(name)) return fail("unknown option " + data::quote(shown));
    if (hasValue) return fail("option " + data::quote(shown) + " takes no value");
    flag(name, shown);
  }

  static bool isFlag(std::string_view name) {
    return name == "kind" || name == "json" || name == "lines" || name == "commands" ||
           name == "help" || name == "version" || name == "check" || name == "lenient";
  }

  // Sets the flag `name`, given as `shown`.
  void flag(std::string_view name, std::string_view shown) {
    if (name == "kind") options().form.kind = true;
    if (name == "json") options().form.json = true;
    if (name == "lines") options().lines = true;
    if (name == "check") options().check = true;
    if (name == "lenient") options().lenient = true;
    if (name == "commands") chooseAction(Action::kCommands, shown);
    if (name == "help") chooseAction(Action::kHelp, shown);
    if (name == "version") chooseAction(Action::kVersion, shown);
  }

  void shortOptions(std::string_view letters) {
    for (std::size_t i = 0; i < letters.size() && ok(); ++i) {
      switch (letters[i]) {
        case 'k':
          flag("kind", "-k");
          break;
        case 'l':
          flag("lines", "-l");
          break;
        case 'h':
          flag("help", "-h");
          break;
        case 'd':
          // The rest of the argument, if any, is FILE.
          if (i + 1 < letters.size()) return setInput(letters.substr(i + 1), "-d");
          return takeInput("-d");
        case 'j':
          if (i + 1 < letters.size()) return setJobs(letters.substr(i + 1), "-j");
          return takeJobs("-j");
        default:
          return fail("unknown option " + data::quote(std::string("-") + letters[i]));
      }
    }
  }

  void takeInput(std::string_view option) {
    if (next_ >= args_.size()) {
      return fail("option " + data::quote(option) + " needs a FILE");
    }
    setInput(args_[next_++], option);
  }

  void setInput(std::string_view file, std::string_view option) {
    if (file.empty()) return fail("option " + data::quote(option) + " needs a FILE");
    options().input = std::string(file);
  }

  void takeJobs(std::string_view option) {
    if (next_ >= args_.size()) return fail("option " + data::quote(option) + " needs a number");
    setJobs(args_[next_++], option);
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

  void checkOperands() {
    if (options().check && options().lenient) {
      fail("--check cannot be combined with --lenient");
    } else if (options().action != Action::kEvaluate) {
      if (havePipe_) fail(actionOption_ + " takes no PIPE");
    } else if (!havePipe_) {
      fail("missing PIPE");
    }
  }

  std::span<const char* const> args_;
  std::size_t next_ = 0;
  bool havePipe_ = false;
  std::string actionOption_;  // how the action of the options was given: "--help", "-h", ...
  ParsedOptions result_;
};

}  // namespace

ParsedOptions parseOptions(std::span<const char* const> args) {
  return OptionParser(args).run();
}

}  // namespace pipette::cli
