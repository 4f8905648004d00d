/*
 * Checks a pipe's steps while it compiles, before any value exists, and reports what it finds as
 * diagnostics placed by byte offset in the pipe's text. One entry point handles a single step: it
 * runs the extra's prepare function and stores the object the step will use. The other walks the
 * steps from left to right, carrying the kind of value the previous step gives and testing each
 * comparison's literal against it. Both append to the caller's diagnostics and return false only
 * for errors, so a warning alone does not fail the check.
 */
#include "pipette/data/internal/extra_check.hpp"

#include <string>

#include "pipette/data/internal/extra_command.hpp"
#include "pipette/data/text/number_parse.hpp"
#include "pipette/data/vocabulary.hpp"
#include "pipette/tokenizer/token.hpp"

namespace pipette::data {
namespace {

using tokenizer::Token;
using tokenizer::TokenFloat;
using tokenizer::TokenInteger;
using tokenizer::TokenString;

std::size_t startOf(const Token& t) noexcept {
  return static_cast<std::size_t>(t.offset);
}
// One past the token's last byte, counted over the token as held in `value`, not its unescaped
// form.
std::size_t endOf(const Token& t) noexcept {
  return startOf(t) + t.value.size();
}

bool isNumber(const Token& t) noexcept {
  return t.key == TokenInteger || t.key == TokenFloat;
}

// The kind a built-in command gives whatever it is given, as far as it always gives one.
GivenKind givenByBuiltin(const Step& step) noexcept {
  switch (step.builtin->key) {
    case PipeCmdStatic:
      // Two tokens are the command word and one argument, so static with 5 alone gives a number,
      // while static with 5 and 6 gives a text.
      if (step.tokens.size() == 2 && isNumber(*step.tokens[1])) return GivenKind::Number;
      return GivenKind::Text;
    case PipeCmdToInteger:
    case PipeCmdToFloat:
    case PipeCmdToNumber:
      return GivenKind::Number;
    case PipeCmdToString:
    case PipeCmdToJSON:
    case PipeCmdToUpper:
    case PipeCmdToLower:
      return GivenKind::Text;
    case PipeCmdEquals:
    case PipeCmdEmpty:
    case PipeCmdNot:
    case PipeCmdToBoolean:
    case PipeReflectionIsNil:
      return GivenKind::Boolean;
    default:
      // Unknown matches neither kind tested in checkExtraKinds, so a command not listed here never
      // causes a diagnostic at the step after it.
      return GivenKind::Unknown;
  }
}

GivenKind givenBy(const Step& step) noexcept {
  // A step may hold both an extra and a built-in; the built-in then decides the kind and the
  // extra's `gives` is ignored.
  if (step.extra != nullptr && step.builtin == nullptr) return step.extra->gives;
  if (step.builtin != nullptr) return givenByBuiltin(step);
  return GivenKind::Unknown;
}

// The span runs from the command word to the end of its last token, so `step.tokens` must not be
// empty.
Diagnostic about(const Step& step, std::size_t number, Severity severity, std::string message) {
  const Token& first = *step.tokens.front();
  const Token& last = *step.tokens.back();
  return Diagnostic{severity,       std::move(message),
                    startOf(first), endOf(last) - startOf(first),
                    number,         ErrorCode::InvalidArgument};
}

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

}  // namespace

// REQUIRES: step.extra is set and step.tokens is not empty.
bool prepareExtra(Step& step, std::string_view text, std::size_t number,
                  std::vector<std::shared_ptr<const void>>& kept,
                  std::vector<Diagnostic>& diagnostics) {
  if (step.extra->prepare == nullptr) return true;
  const TokenList args = arguments(step.tokens);
  std::string_view written;
  if (!args.empty()) {
    // One slice of the pipe's text rather than joined tokens, so the bytes between arguments reach
    // the prepare function as written. Without arguments it stays empty.
    written = text.substr(startOf(*args.front()), endOf(*args.back()) - startOf(*args.front()));
  }
  Prepared prepared = step.extra->prepare(step.arguments, written);
  if (prepared.fault.empty()) {
    // The raw pointer is taken before the move empties `prepared.object`. From then on `kept`
    // holds the ownership, so it must live as long as the step is used.
    step.prepared = prepared.object.get();
    kept.push_back(std::move(prepared.object));
    return true;
  }
  // The argument at fault, or every argument of one that takes free text.
  const bool freeText =
      !step.extra->arguments.empty() && step.extra->arguments[0].kind == ArgKind::FreeText;
  // With no arguments written, the error covers the whole command instead.
  const Token* first = args.empty() ? step.tokens.front() : args.front();
  const Token* last = args.empty() ? step.tokens.back() : args.back();
  // An index past the written arguments, such as 1 when only one is given, leaves the span over
  // all of them.
  if (!freeText && prepared.argument < args.size()) first = last = args[prepared.argument];
  std::string message = quoted(step.tokens[0]->value) + ": " + prepared.fault;
  diagnostics.push_back(Diagnostic{Severity::Error, std::move(message), startOf(*first),
                                   endOf(*last) - startOf(*first), number,
                                   ErrorCode::InvalidArgument});
  return false;
}

// Goes on after an error, so one call reports every mismatch it finds.
bool checkExtraKinds(std::span<const Step> steps, std::vector<Diagnostic>& diagnostics) {
  bool ok = true;
  // Nothing is known of the value the first command receives, so that command is never reported.
  GivenKind known = GivenKind::Unknown;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    const bool compares = step.extra != nullptr && step.builtin == nullptr && step.extra->compares;
    if (compares && step.tokens.size() == 2) {
      const Token& argument = *step.tokens[1];
      const std::string word(step.tokens[0]->value);
      // Any argument token that is not a number literal counts as text here, quoted or not.
      if (known == GivenKind::Number && !isNumber(argument)) {
        std::string message = quoted(word) + " compares a number with the text " +
                              quoted(argument.ValueUnescaped().view());
        std::optional<Fix> fix;
        // The fix is offered only when the quoted text parses as a number: after a step giving a
        // number, "10" is replaced by 10, while "abc" gets the error alone.
        if (argument.key == TokenString && parseFloat(argument.ValueUnescaped().view()).ok()) {
          message += "; write the number without quotes";
          fix = Fix{startOf(argument), argument.value.size(),
                    std::string(argument.ValueUnescaped().view())};
        }
        Diagnostic d = about(step, i + 1, Severity::Error, std::move(message));
        d.fix = std::move(fix);
        diagnostics.push_back(std::move(d));
        ok = false;
      } else if (known == GivenKind::Text && isNumber(argument)) {
        diagnostics.push_back(about(step, i + 1, Severity::Error,
                                    quoted(word) + " compares a text with the number " +
                                        std::string(argument.value) +
                                        "; convert the text first (tonumber) or quote the number"));
        ok = false;
      }
    }
    // The test above skips steps with a built-in, so one step cannot get both diagnostics. `ok`
    // stays as it is because this is only a warning.
    if (known == GivenKind::Number && step.builtin != nullptr &&
        step.builtin->key == PipeCmdEquals && step.tokens.size() >= 2 &&
        step.tokens[1]->key == TokenString) {
      const Token& argument = *step.tokens[1];
      const std::string_view value = argument.ValueUnescaped().view();
      const bool number = parseFloat(value).ok();
      Diagnostic d = about(step, i + 1, Severity::Warning,
                           quoted(step.tokens[0]->value) +
                               " after a number reads a quoted argument as no number, so it is "
                               "never equal; to compare numbers write '== " +
                               (number ? std::string(value) : std::string("NUMBER")) + "'");
      // The fix replaces the whole command, as d.offset and d.length span it, so a further
      // argument would be lost. With one argument, eq "5" becomes == 5.
      if (number && step.tokens.size() == 2) {
        d.fix = Fix{d.offset, d.length, "== " + std::string(value)};
      }
      diagnostics.push_back(std::move(d));
    }
    // Updated after the checks, so each step is judged by its predecessor alone. A step of unknown
    // kind clears what was known before it.
    known = givenBy(step);
  }
  return ok;
}

}  // namespace pipette::data
