// command.hpp: what every command function is handed, and the errors they share.
//
// Internal to pipette, not part of the public interface. The evaluator hands every command except
// static, index and isnull to the function that the command table (command_table.hpp) names for
// the command's key and the kind of the current value. A command function is handed its
// arguments already read (CommandArgument) and returns a new Value or an error; it keeps no state
// and changes neither its arguments nor the value it is given. A compiled pipe reads the
// arguments once when it is compiled; Transform reads them from its tokens at each call, into the
// same form on the stack (ArgumentReader): both paths call the same function with the same
// arguments, so both give the same results and messages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// One argument of a built-in command, read from its token in each of the forms a command may
// take it in. Each is what the token's own reading gives, so a function that reads one form
// gives what it gave reading the token: the text unescaped (Token::ValueUnescaped), the integer
// of Token::ValueInt and the double of Token::ValueFloat (both 0 for a token that is no number).
// The text is valid as long as the reading that made it: the compiled pipe, or the
// ArgumentReader of one call.
// No member initialisers: a reader sets every field, and the room ArgumentReader keeps in place
// costs nothing until it does.
struct CommandArgument {
  std::string_view text;
  std::int64_t integer;
  double number;
};

// The arguments of one built-in command, in pipe order, as many as tokens follow the command
// word.
using CommandArguments = std::span<const CommandArgument>;

// Reads `tokens` (argument tokens) into `out`, one argument for each. A text that is not the
// token's own bytes (a quoted string with escapes resolved) is appended to `resolved`, which
// keeps it; `out`'s texts refer to the tokens' input and to `resolved`. So that they stay valid,
// `resolved` grows only once: at its first text it reserves `room`, at least the bytes of every
// string token it is to keep texts of, in this call and any later one (resolving escapes never
// makes a text longer than its token). REQUIRES: `out` has room for tokens.size() arguments,
// `resolved` is empty or holds texts of earlier calls made with the same room.
void readCommandArguments(TokenList tokens, CommandArgument* out, std::string& resolved,
                          std::size_t room);

// The argument a token that is no string nor float reads as (see CommandArgument): its own
// bytes, and for an integer its value, whose double is what Token::ValueFloat gives an integer.
[[nodiscard]] inline CommandArgument readPlain(const tokenizer::Token& token) noexcept {
  if (token.key != tokenizer::TokenInteger) return CommandArgument{token.value, 0, 0};
  const std::int64_t integer = token.ValueInt();
  return CommandArgument{token.value, integer, static_cast<double>(integer)};
}

// The bytes of the string tokens among `tokens`: the room readCommandArguments needs for them.
[[nodiscard]] std::size_t stringBytes(TokenList tokens) noexcept;

// The arguments of one command read for one call, as Transform reads them: a few in place,
// so that short arguments cost no allocation, more on the heap.
class ArgumentReader {
 public:
  // Inline for the usual few arguments, words and integers: each reads as the token's own
  // bytes, so a call costs a few stores and the integers' digits. At the first other one (a
  // string, a float) or with more than fit in place, readAll reads them all as
  // readCommandArguments does.
  explicit ArgumentReader(TokenList tokens) : size_(tokens.size()) {
    if (tokens.size() > kInPlace) [[unlikely]] {
      readAll(tokens);
      return;
    }
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const tokenizer::Token& token = *tokens[i];
      if (token.string != nullptr || token.key == tokenizer::TokenFloat) [[unlikely]] {
        readAll(tokens);
        return;
      }
      inPlace_[i] = readPlain(token);
    }
    data_ = inPlace_.data();
  }
  ArgumentReader(const ArgumentReader&) = delete;
  ArgumentReader& operator=(const ArgumentReader&) = delete;

  [[nodiscard]] CommandArguments arguments() const noexcept { return {data_, size_}; }

 private:
  void readAll(TokenList tokens);

  static constexpr std::size_t kInPlace = 4;
  std::array<CommandArgument, kInPlace> inPlace_;
  std::unique_ptr<CommandArgument[]> heap_;
  std::string resolved_;
  const CommandArgument* data_ = nullptr;
  std::size_t size_ = 0;
};

// The common rejection: the command word as written, " is not a valid command for value of type
// ", the kind's name, and when `value` is given, the value in parentheses. The word and the
// value are shown as quote.hpp's appendShown shows them: whole up to kMaxShownSize bytes, a
// longer one by its start and its length.
//
// These errors, like missingArgument below, end an evaluation: they are made out of line and
// marked cold, so that the paths to them are laid out apart from the commands' usual work and
// the code an evaluation runs through stays small.
[[nodiscard, gnu::cold]] Error invalidCommand(TokenList tokens, std::string_view kindName);
[[nodiscard, gnu::cold]] Error invalidCommand(TokenList tokens, std::string_view kindName,
                                              std::string_view value);

// The rejection of every command on a list of values: the command word as written and
// " is not a valid command for string" (the list names strings, as it always has).
[[nodiscard, gnu::cold]] Error invalidListCommand(TokenList tokens);

// The error of a command that needs an argument and has none: "missing argument for ",
// `command`, " command". The command is named by its first word, whichever word was written
// (`+` without an argument reports "missing argument for add command").
[[nodiscard, gnu::cold]] Error missingArgument(std::string_view command);

}  // namespace pipette::data
