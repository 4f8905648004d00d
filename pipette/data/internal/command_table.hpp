// command_table.hpp: the built-in commands, one row per command key.
//
// Internal to pipette, not part of the public interface. The table is the one source of truth
// for the built-in commands: for each key its words (in the order the vocabulary defines them),
// its arguments, and the function that serves it for each kind of current value. Dispatch,
// compiling, commandGroups() (and so `pipette --commands`, the documentation check and the fuzz
// dictionary) all read it. Adding a built-in command means: its key (vocabulary.hpp), one row
// (vocabulary.cpp), its functions (commands/), its documentation section and its tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "pipette/data/internal/command.hpp"
#include "pipette/data/signature.hpp"
#include "pipette/data/value.hpp"
#include "pipette/tokenizer/token.hpp"

namespace pipette::data {

// The function that serves a command for one kind of current value. The value arrives as the
// kind's handler has always received it: a string as its bytes, an integer of any width as a
// 64-bit signed integer (an unsigned one above the int64 range wrapped), a float of either width
// as a double, a map of either kind as a map with keys of any kind.
using StringCommand = Result (*)(TokenList tokens, std::string_view value);
using IntegerCommand = Result (*)(TokenList tokens, std::int64_t value);
using FloatCommand = Result (*)(TokenList tokens, double value);
using BooleanCommand = Result (*)(TokenList tokens, bool value);
using NilCommand = Result (*)(TokenList tokens);
using MapCommand = Result (*)(TokenList tokens, const AnyMap& value);

// The functions of one command, by kind of current value; null where the kind does not serve it.
struct KindFunctions {
  StringCommand string = nullptr;
  IntegerCommand integer = nullptr;
  FloatCommand floating = nullptr;
  BooleanCommand boolean = nullptr;
  NilCommand nil = nullptr;
  MapCommand map = nullptr;

  [[nodiscard]] constexpr bool any() const noexcept {
    return string || integer || floating || boolean || nil || map;
  }
};

// Who carries a command out.
enum class CommandRole : std::uint8_t {
  Structure,  // `|` and `:`: they shape the pipe and are no command of their own
  Evaluator,  // static, index and isnull: carried out for every kind of current value
  Functions,  // the kind's function in `serve`, or the kind's rejection
};

struct BuiltinCommand {
  tokenizer::TokenKey key;
  std::string_view constant;  // the key's constant, e.g. "PipeCmdToUpper"
  std::span<const std::string_view> words;
  std::span<const Argument> arguments;
  KindFunctions serve;
  CommandRole role = CommandRole::Functions;
};

// The built-in commands in the order the vocabulary defines their words (53 rows, keys 1 to 54
// but 3, the quoted string, which has no words).
[[nodiscard]] std::span<const BuiltinCommand> builtinCommands() noexcept;

// The largest key of a built-in command, and each key's row (null for 0 and for 3, the quoted
// string, which has none).
inline constexpr tokenizer::TokenKey kLastBuiltinKey = 54;
extern const std::array<const BuiltinCommand*, kLastBuiltinKey + 1> kBuiltinCommandOfKey;

// The row of `key`, or null when no built-in command has that key (keys below 1, 3, above 54).
[[nodiscard]] inline const BuiltinCommand* findBuiltinCommand(tokenizer::TokenKey key) noexcept {
  if (key < 1 || key > kLastBuiltinKey) return nullptr;
  return kBuiltinCommandOfKey[static_cast<std::size_t>(key)];
}

// The kinds of current value whose function serves the command, as documentation names them:
// "string, integer, float, boolean, nil, map" (in that order), "evaluator" for the commands the
// evaluator carries out, "none" for a command no kind serves.
[[nodiscard]] std::string_view servedByText(const BuiltinCommand& command) noexcept;

}  // namespace pipette::data
