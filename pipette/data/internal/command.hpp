// command.hpp: what every command function is handed, and the errors they share.
//
// Internal to pipette, not part of the public interface. The evaluator hands every command except
// static, index and isnull to the function that the command table (command_table.hpp) names for
// the command's key and the kind of the current value. A command function reads its arguments
// from the tokens after the command word and returns a new Value or an error; it keeps no state
// and changes neither the tokens nor the value it is given.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pipette/data/result.hpp"
#include "pipette/data/value.hpp"
#include "pipette/tokenizer/token.hpp"

namespace pipette::data {

// The tokens of one command in pipe order, command word first, without the `|` and `:` tokens;
// never empty when handed to a handler. They refer to tokens of the evaluation's stream and are
// valid only until it closes: nothing a handler returns may keep a view of them.
using TokenList = std::span<const tokenizer::Token* const>;

// The arguments of a command: the tokens after the command word.
[[nodiscard]] inline TokenList arguments(TokenList tokens) noexcept {
  return tokens.subspan(1);
}

// The common rejection: the command word as written, " is not a valid command for value of type
// ", the kind's name, and when `value` is given, the value in parentheses. The word and the
// value are shown as quote.hpp's appendShown shows them: whole up to kMaxShownSize bytes, a
// longer one by its start and its length.
[[nodiscard]] Error invalidCommand(TokenList tokens, std::string_view kindName);
[[nodiscard]] Error invalidCommand(TokenList tokens, std::string_view kindName,
                                   std::string_view value);

// The rejection of every command on a list of values: the command word as written and
// " is not a valid command for string" (the list names strings, as it always has).
[[nodiscard]] Error invalidListCommand(TokenList tokens);

// The error of a command that needs an argument and has none: "missing argument for ",
// `command`, " command". The command is named by its first word, whichever word was written
// (`+` without an argument reports "missing argument for add command").
[[nodiscard]] inline Error missingArgument(std::string_view command) {
  std::string message = "missing argument for ";
  message += command;
  message += " command";
  return Error{std::move(message), ErrorCode::MissingArgument};
}

}  // namespace pipette::data
