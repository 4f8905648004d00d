// The compiler of pipes: one scan, the commands grouped as Transform groups them, every command
// checked against its command set, and the steps that evaluation runs made once.
//
// The checks, per command:
//   1. every quoted string is terminated (the scan says which are not);
//   2. the command word is a word of the set, standing alone: a word run together with a
//      following keyword or number (`md55`, `strtolowr` = `str` + `tolowr`) is one unknown word,
//      with the closest known word as a hint. A word of symbols only (`+`, `-`, `?`) may be
//      followed straight by its argument (`+1`);
//   3. a command that no kind of value serves (join) is refused;
//   4. unless the command takes free text (static), every argument is one token: tokens run
//      together (`index:address` = `add` + `ress`) are refused with a hint to quote them, and a
//      `-` or `+` before a number where a number is expected says that numbers carry no sign;
//   5. the arguments' count and literal kinds match the command's signature.
// An integer literal above the largest int64, where the command reads it as one, is read as that
// largest value: the pipe compiles, with a warning.
// A zero byte ends the scan, so a pipe that holds one is refused too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pipette/data/internal/compiled_pipe.hpp"
#include "pipette/data/internal/extra_check.hpp"
#include "pipette/data/internal/suggest.hpp"
#include "pipette/data/text/number_parse.hpp"
#include "pipette/data/text/quote.hpp"
#include "pipette/data/vocabulary.hpp"
#include "pipette/tokenizer/stream.hpp"

namespace pipette::data {
namespace {

using tokenizer::Token;
using tokenizer::TokenFloat;
using tokenizer::TokenInteger;
using tokenizer::TokenString;

// The longest piece of the pipe that a message quotes whole.
constexpr std::size_t kMaxQuoted = 48;

[[nodiscard]] std::size_t startOf(const Token& t) noexcept {
  return static_cast<std::size_t>(t.offset);
}
[[nodiscard]] std::size_t endOf(const Token& t) noexcept {
  return startOf(t) + t.value.size();
}

// Nothing (no white space, no `:`) stands between the two tokens.
[[nodiscard]] bool touching(const Token& a, const Token& b) noexcept {
  return startOf(b) == endOf(a);
}

[[nodiscard]] bool isNumber(const Token& t) noexcept {
  return t.key == TokenInteger || t.key == TokenFloat;
}

// A number literal, or a quoted string whose text reads as a float.
[[nodiscard]] bool holdsNumber(const Token& t) {
  return isNumber(t) || (t.key == TokenString && parseFloat(t.ValueUnescaped().view()).ok());
}

// A defined word of symbols only, such as `+` or `?`.
[[nodiscard]] bool isSymbolWord(const Token& t) noexcept {
  if (t.key < 1) return false;
  return std::none_of(t.value.begin(), t.value.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_' ||
           b >= 0x80;
  });
}

// An integer literal whose value passes the largest int64 (ValueInt reads it as that largest).
[[nodiscard]] bool isOutOfRange(const Token& t) noexcept {
  if (t.key != TokenInteger || t.ValueInt() != INT64_MAX) return false;
  std::string_view digits = t.value;
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits != "9223372036854775807";
}

// Whether an argument of `kind` reads an integer literal as an int64, rather than as its text
// or as a float: a caller's command gets an int64 for every kind of number, and the built-in
// round parses its precision as a float.
[[nodiscard]] bool readsAsInt64(const CommandSet::Entry& entry, ArgKind kind) noexcept {
  switch (kind) {
    case ArgKind::Integer:
    case ArgKind::Number:
    case ArgKind::Literal:
      return true;
    case ArgKind::NumberText:
      return entry.user != nullptr || (entry.extra != nullptr && entry.builtin == nullptr);
    case ArgKind::Text:
    case ArgKind::Word:
    case ArgKind::FreeText:
      return false;
  }
  return false;
}

// `text` in single quotes for a message, escaped and cut as every message shows text (quote.hpp).
std::string quoted(std::string_view text) {
  return quote(text, '\'', kMaxQuoted);
}

// `text` as a quoted string argument: in double quotes, `"` and `\` escaped.
std::string asQuotedArgument(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// The tokens of one command, `|` and `:` left out, with the pipe text they stand in.
class CommandChecker {
 public:
  CommandChecker(const CommandSet& set, std::string_view text, std::span<const Token* const> tokens,
                 std::size_t number, std::vector<Diagnostic>& diagnostics)
      : set_(set), text_(text), tokens_(tokens), number_(number), diagnostics_(diagnostics) {}

  // Checks the command; returns its entry in the set, or null when it has an error.
  const CommandSet::Entry* check() {
    const bool quotesOk = checkQuotes();
    const CommandSet::Entry* entry = checkWord();
    if (entry == nullptr || !checkServed(*entry)) return nullptr;
    if (!checkUnits(*entry) || !checkCount(*entry) || !checkKinds(*entry)) return nullptr;
    checkStaticNumber(*entry);
    return quotesOk ? entry : nullptr;
  }

 private:
  void report(Severity severity, ErrorCode code, std::string message, std::size_t first,
              std::size_t last, std::optional<Fix> fix = std::nullopt) {
    const std::size_t begin = startOf(*tokens_[first]);
    diagnostics_.push_back(Diagnostic{severity, std::move(message), begin,
                                      endOf(*tokens_[last]) - begin, number_, code,
                                      std::move(fix)});
  }
  void error(ErrorCode code, std::string message, std::size_t first, std::size_t last,
             std::optional<Fix> fix = std::nullopt) {
    report(Severity::Error, code, std::move(message), first, last, std::move(fix));
  }

  // The fix that puts `replacement` in the place of tokens first to last.
  [[nodiscard]] Fix replacing(std::size_t first, std::size_t last, std::string replacement) const {
    const std::size_t begin = startOf(*tokens_[first]);
    return Fix{begin, endOf(*tokens_[last]) - begin, std::move(replacement)};
  }

  // The pipe text of tokens first to last.
  [[nodiscard]] std::string_view textOf(std::size_t first, std::size_t last) const {
    const std::size_t begin = startOf(*tokens_[first]);
    return text_.substr(begin, endOf(*tokens_[last]) - begin);
  }

  // The last token of the run that starts at `first`: the tokens that touch one another, quoted
  // strings left out (a quoted string is always its own argument).
  [[nodiscard]] std::size_t runEnd(std::size_t first) const {
    std::size_t last = first;
    if (tokens_[first]->key == TokenString) return last;
    while (last + 1 < tokens_.size() && tokens_[last + 1]->key != TokenString &&
           touching(*tokens_[last], *tokens_[last + 1])) {
      ++last;
    }
    return last;
  }

  // The place of the argument that takes free text, or SIZE_MAX.
  static std::size_t freeTextPlace(std::span<const Argument> arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      if (arguments[i].kind == ArgKind::FreeText) return i;
    }
    return SIZE_MAX;
  }

  [[nodiscard]] std::string_view word() const { return tokens_[0]->value; }

  bool checkQuotes() {
    bool ok = true;
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
      if (tokens_[i]->key == TokenString && !tokens_[i]->terminated) {
        error(ErrorCode::PipeSyntax, "unterminated quoted string", i, i);
        ok = false;
      }
    }
    return ok;
  }

  const CommandSet::Entry* checkWord() {
    const Token& first = *tokens_[0];
    const std::size_t last = isSymbolWord(first) ? 0 : runEnd(0);
    if (last == 0 && first.key != TokenString) {
      if (const CommandSet::Entry* entry = set_.find(first.key)) {
        words_ = 1;
        return entry;
      }
    }
    const std::string_view typed = textOf(0, last);
    std::string message = "unknown command " + quoted(typed);
    std::optional<Fix> fix;
    if (first.key != TokenString) {
      const std::string_view hint = set_.closestWord(typed);
      if (!hint.empty()) {
        message += "; did you mean " + quoted(hint) + "?";
        fix = replacing(0, last, std::string(hint));
      }
    }
    error(ErrorCode::UnknownCommand, std::move(message), 0, last, std::move(fix));
    return nullptr;
  }

  bool checkServed(const CommandSet::Entry& entry) {
    if (entry.builtin == nullptr || entry.builtin->role != CommandRole::Functions ||
        entry.builtin->serve.any() || entry.extra != nullptr) {
      return true;
    }
    error(ErrorCode::InvalidCommand, quoted(word()) + " is served by no kind of value", 0, 0);
    return false;
  }

  // Splits the arguments into runs of touching tokens; each run must be one token. The tokens
  // from a free-text argument on are that one argument, whatever they are.
  bool checkUnits(const CommandSet::Entry& entry) {
    bool ok = true;
    const std::size_t freePlace = freeTextPlace(entry.arguments);
    for (std::size_t first = words_; first < tokens_.size();) {
      if (units_.size() == freePlace) {
        freeText_ = true;
        break;
      }
      const std::size_t last = runEnd(first);
      if (last != first) {
        std::optional<Fix> fix;
        std::string message = runTogether(entry, first, last, fix);
        error(ErrorCode::PipeSyntax, std::move(message), first, last, std::move(fix));
        ok = false;
      }
      units_.push_back(first);
      first = last + 1;
    }
    return ok;
  }

  // The message for the tokens first to last, which touch one another, and its fix when there is
  // one.
  std::string runTogether(const CommandSet::Entry& entry, std::size_t first, std::size_t last,
                          std::optional<Fix>& fix) {
    const Token& sign = *tokens_[first];
    const std::size_t place = units_.size();
    const bool numberExpected =
        place < entry.arguments.size() && (entry.arguments[place].kind == ArgKind::Integer ||
                                           entry.arguments[place].kind == ArgKind::Number ||
                                           entry.arguments[place].kind == ArgKind::NumberText);
    if (numberExpected && last == first + 1 && isNumber(*tokens_[last]) &&
        (sign.value == "-" || sign.value == "+")) {
      const std::string_view number = tokens_[last]->value;
      std::string message = "numbers carry no sign: " + quoted(textOf(first, last)) +
                            " reads as the word " + quoted(sign.value) + " and the number " +
                            std::string(number);
      const bool negative = sign.value == "-";
      const bool pastRange = isOutOfRange(*tokens_[last]);
      if ((entry.key == PipeCmdAdd || entry.key == PipeCmdSubtract) && negative && pastRange) {
        // The other command would read the number as the largest integer, not as written.
        message += "; " + std::string(number) + " is past the largest integer, 9223372036854775807";
      } else if ((entry.key == PipeCmdAdd || entry.key == PipeCmdSubtract) && negative) {
        // The other command with the number, in the place of the command and its argument.
        const bool add = entry.key == PipeCmdAdd;
        const std::string written = (add ? "subtract:" : "add:") + std::string(number);
        message += (add ? "; to subtract " : "; to add ") + std::string(number) + ", write '" +
                   written + "'";
        fix = replacing(0, last, written);
      } else if (entry.arguments[place].kind == ArgKind::NumberText) {
        const std::string written = asQuotedArgument(textOf(first, last));
        message += "; quote it: " + written;
        fix = replacing(first, last, written);
      } else if (!negative) {
        message += "; write " + quoted(number);
        fix = replacing(first, last, std::string(number));
      } else {
        message += "; a negative number cannot be written as an argument";
      }
      return message;
    }
    std::string pieces;
    for (std::size_t i = first; i <= last; ++i) {
      if (i > first) pieces += i == last ? " and " : ", ";
      pieces += quoted(tokens_[i]->value);
    }
    const std::string_view text = textOf(first, last);
    std::string message = quoted(text) + " is not one argument: it reads as " + pieces;
    if (text.size() <= kMaxQuoted) message += "; quote it: " + asQuotedArgument(text);
    fix = replacing(first, last, asQuotedArgument(text));
    return message;
  }

  bool checkCount(const CommandSet::Entry& entry) {
    const std::size_t given = units_.size() + (freeText_ ? 1 : 0);
    const std::size_t required = requiredArguments(entry.arguments);
    const std::size_t most = maximumArguments(entry.arguments);
    const std::string signature = signatureText(word(), entry.arguments);
    if (given < required) {
      const Argument& missing = entry.arguments[given];
      error(ErrorCode::MissingArgument,
            "missing argument " + std::string(missing.name) + " for " + quoted(word()) + " (" +
                signature + ")",
            0, tokens_.size() - 1);
      return false;
    }
    if (given > most) {
      std::string message = "too many arguments for " + quoted(word());
      message += most == 0 ? " (it takes none)" : " (" + signature + ")";
      error(ErrorCode::InvalidArgument, std::move(message), units_[most], tokens_.size() - 1);
      return false;
    }
    return true;
  }

  bool checkKinds(const CommandSet::Entry& entry) {
    bool ok = true;
    for (std::size_t place = 0; place < units_.size(); ++place) {
      const Argument& argument = entry.arguments[place];
      const std::size_t at = units_[place];
      const Token& token = *tokens_[at];
      const bool fits = argument.kind == ArgKind::Integer      ? token.key == TokenInteger
                        : argument.kind == ArgKind::Number     ? isNumber(token)
                        : argument.kind == ArgKind::NumberText ? holdsNumber(token)
                                                               : true;
      if (!fits) {
        error(ErrorCode::InvalidArgument,
              std::string(argument.name) + " of " + quoted(word()) + " must be " +
                  (argument.kind == ArgKind::Integer ? "an integer" : "a number") + ", not " +
                  quoted(token.value),
              at, at);
        ok = false;
      } else if (argument.kind == ArgKind::Word && !argument.choices.empty()) {
        checkChoice(argument, at);
      } else if (readsAsInt64(entry, argument.kind) && isOutOfRange(token)) {
        warnOutOfRange(at);
      }
    }
    return ok;
  }

  // static reads a single number as a number, more tokens as their text joined.
  void checkStaticNumber(const CommandSet::Entry& entry) {
    if (entry.builtin != nullptr && entry.builtin->key == PipeCmdStatic &&
        tokens_.size() == words_ + 1 && isOutOfRange(*tokens_[words_])) {
      warnOutOfRange(words_);
    }
  }

  void warnOutOfRange(std::size_t at) {
    report(Severity::Warning, ErrorCode::InvalidNumber,
           "integer literal out of range; read as 9223372036854775807", at, at,
           replacing(at, at, "9223372036854775807"));
  }

  void checkChoice(const Argument& argument, std::size_t at) {
    const std::string text = tokens_[at]->ValueUnescapedString();
    const auto& choices = argument.choices;
    if (std::find(choices.begin(), choices.end(), text) != choices.end()) return;
    std::string known;
    for (std::size_t i = 0; i < choices.size(); ++i) {
      if (i > 0) known += i + 1 == choices.size() ? " or " : ", ";
      known += choices[i];
    }
    std::string message = quoted(text) + " is not a " + std::string(argument.name) + " of " +
                          quoted(word()) + " (" + known + ")";
    if (!argument.defaultText.empty()) {
      message += "; it reads as " + std::string(argument.defaultText);
    }
    // The choice meant, when one is close to what was written.
    std::optional<Fix> fix;
    const std::string_view meant = closestWord(text, choices);
    if (!meant.empty()) fix = replacing(at, at, std::string(meant));
    report(Severity::Warning, ErrorCode::InvalidArgument, std::move(message), at, at,
           std::move(fix));
  }

  const CommandSet& set_;
  std::string_view text_;
  std::span<const Token* const> tokens_;
  std::size_t number_;
  std::vector<Diagnostic>& diagnostics_;
  std::size_t words_ = 1;           // the tokens of the command word
  std::vector<std::size_t> units_;  // the first token of each argument before free text
  bool freeText_ = false;           // whether tokens of a free-text argument follow them
};

// A caller's command's arguments, read by its signature (see CommandFunction in commands.hpp).
// REQUIRES: the tokens passed the checks of the signature.
void readArguments(std::span<const Argument> signature, TokenList tokens, std::vector<Value>& out) {
  for (std::size_t i = 0; i < tokens.size() && i < signature.size(); ++i) {
    const Token& token = *tokens[i];
    switch (signature[i].kind) {
      case ArgKind::Integer:
        out.push_back(Value::Int64(token.ValueInt()));
        break;
      case ArgKind::Number:
      case ArgKind::NumberText:
      case ArgKind::Literal:
        if (token.key == TokenInteger) {
          out.push_back(Value::Int64(token.ValueInt()));
        } else if (token.key == TokenFloat) {
          out.push_back(Value::Float64(token.ValueFloat()));
        } else if (signature[i].kind == ArgKind::NumberText) {
          // A number written as text, which the checks parsed: a float, made afresh. Moving the
          // result's value out instead changes how g++ inlines this file's compile step: 2 to 5%
          // slower compiles of every pipe, although this line runs for callers' commands only.
          out.push_back(
              Value::Float64(parseFloat(token.ValueUnescaped().view()).value().asDouble()));
        } else {
          out.push_back(Value(token.ValueUnescapedString()));
        }
        break;
      case ArgKind::FreeText: {
        std::string joined;
        for (std::size_t j = i; j < tokens.size(); ++j)
          joined += tokens[j]->ValueUnescaped().view();
        out.push_back(Value(std::move(joined)));
        return;
      }
      case ArgKind::Text:
      case ArgKind::Word:
        out.push_back(Value(token.ValueUnescapedString()));
        break;
    }
  }
}

// Whether the step of `entry` calls a built-in command's functions, which take their arguments
// read (a caller's command reads its own way).
bool readsBuiltinArguments(const CommandSet::Entry& entry) noexcept {
  return entry.user == nullptr && entry.builtin != nullptr &&
         entry.builtin->role == CommandRole::Functions;
}

// The scan copied into `pipe`: every token, with the chain's links cleared.
void copyTokens(CompiledPipe& pipe, tokenizer::Stream& stream) {
  pipe.tokens.reserve(static_cast<std::size_t>(stream.Len()));
  for (; stream.IsValid(); stream.GoNext()) {
    Token copy = *stream.Current();
    copy.prev = nullptr;
    copy.next = nullptr;
    pipe.tokens.push_back(copy);
  }
}

// The commands of the copied tokens, grouped as Transform groups them: each command's tokens one
// after another in `pipe.lists`, and the range of each.
std::vector<CommandRange> groupCopiedTokens(CompiledPipe& pipe) {
  std::vector<CommandRange> commands(pipe.tokens.size() + 1);
  pipe.lists.resize(pipe.tokens.size());
  std::size_t next = 0;
  const auto [kept, count] = groupTokens(
      [&pipe, &next]() -> const Token* {
        return next < pipe.tokens.size() ? &pipe.tokens[next++] : nullptr;
      },
      pipe.lists.data(), commands.data());
  pipe.lists.resize(kept);
  commands.resize(count);
  return commands;
}

}  // namespace

Compilation compilePipe(std::string_view text, const std::shared_ptr<const CommandSet>& commands) {
  auto pipe = std::make_shared<CompiledPipe>();
  pipe->text = text;
  pipe->commands = commands;
  {
    tokenizer::Stream stream = commands->scanner().ParseString(pipe->text);
    copyTokens(*pipe, stream);
    const auto parsed = static_cast<std::size_t>(stream.Parsed());
    if (parsed < pipe->text.size()) {
      Compilation failed;
      failed.diagnostics.push_back(Diagnostic{Severity::Error,
                                              "zero byte in the pipe: nothing after it is read",
                                              parsed, 1, 0, ErrorCode::PipeSyntax});
      return failed;
    }
  }
  const std::vector<CommandRange> ranges = groupCopiedTokens(*pipe);
  std::vector<Diagnostic> diagnostics;
  std::vector<const CommandSet::Entry*> entries;
  bool failed = false;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const std::span<const Token* const> tokens(pipe->lists.data() + ranges[i].begin,
                                               ranges[i].end - ranges[i].begin);
    const CommandSet::Entry* entry =
        CommandChecker(*commands, pipe->text, tokens, i + 1, diagnostics).check();
    failed = failed || entry == nullptr;
    entries.push_back(entry);
  }
  std::stable_sort(diagnostics.begin(), diagnostics.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.offset < b.offset; });
  Compilation compilation;
  if (failed) {
    compilation.diagnostics = std::move(diagnostics);
    return compilation;
  }

  // The steps, and what they never need to work out again.
  std::size_t userArguments = 0;
  std::size_t builtinArguments = 0;
  std::size_t builtinStringBytes = 0;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (entries[i]->user != nullptr || entries[i]->extra != nullptr) {
      userArguments += ranges[i].end - ranges[i].begin - 1;
    }
    const std::uint32_t given = ranges[i].end - ranges[i].begin - 1;
    if (given > 0 && readsBuiltinArguments(*entries[i])) {
      builtinArguments += given;
      builtinStringBytes += stringBytes(TokenList(pipe->lists.data() + ranges[i].begin + 1, given));
    }
  }
  pipe->arguments.reserve(userArguments);
  // Made once at their full size: the steps' views of them stay valid.
  CommandArgument* nextBuiltinArgument = pipe->builtinArguments.reserveMore(builtinArguments);
  pipe->builtinArguments.setSize(builtinArguments);
  pipe->constants.reserve(ranges.size());
  pipe->steps.reserve(ranges.size());
  pipe->spans.reserve(ranges.size());
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    Step step;
    step.tokens = TokenList(pipe->lists.data() + ranges[i].begin, ranges[i].end - ranges[i].begin);
    step.builtin = entries[i]->builtin;
    step.user = entries[i]->user;
    step.extra = entries[i]->extra;
    if (step.builtin != nullptr && step.builtin->key == PipeCmdStatic) {
      pipe->constants.push_back(staticValue(step.tokens));
      step.constant = &pipe->constants.back();
    } else if (step.builtin != nullptr && step.builtin->key == PipeCmdIndex) {
      pipe->constants.push_back(Value(step.tokens[1]->ValueUnescapedString()));
      step.constant = &pipe->constants.back();
    }
    if (readsBuiltinArguments(*entries[i])) {
      const TokenList args = arguments(step.tokens);
      if (!args.empty()) {
        readCommandArguments(args, nextBuiltinArgument, pipe->resolvedTexts, builtinStringBytes);
        step.read = CommandArguments(nextBuiltinArgument, args.size());
        nextBuiltinArgument += args.size();
      }
      step.argumentsRead = true;
      if (step.extra == nullptr) {
        step.onString = step.builtin->serve.string;
        step.intoRoom = step.builtin->serve.string.into;
      }
    }
    if (step.user != nullptr || step.extra != nullptr) {
      const std::size_t first = pipe->arguments.size();
      readArguments(entries[i]->arguments, arguments(step.tokens), pipe->arguments);
      step.arguments =
          std::span<const Value>(pipe->arguments.data() + first, pipe->arguments.size() - first);
    }
    if (step.extra != nullptr) {
      failed = !prepareExtra(step, pipe->text, i + 1, pipe->prepared, diagnostics) || failed;
    }
    pipe->steps.push_back(step);
    const Token& first = *step.tokens.front();
    pipe->spans.push_back(
        CompiledPipe::Span{startOf(first), endOf(*step.tokens.back()) - startOf(first)});
  }
  if (commands->hasExtras()) failed = !checkExtraKinds(pipe->steps, diagnostics) || failed;
  if (failed) {
    std::stable_sort(diagnostics.begin(), diagnostics.end(),
                     [](const Diagnostic& a, const Diagnostic& b) { return a.offset < b.offset; });
    compilation.diagnostics = std::move(diagnostics);
    return compilation;
  }
  pipe->warnings = diagnostics;
  compilation.diagnostics = std::move(diagnostics);
  compilation.pipe = CompileAccess::make(std::move(pipe));
  return compilation;
}

}  // namespace pipette::data
