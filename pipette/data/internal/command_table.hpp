// command_table.hpp: the built-in commands, one row per command key.
//
// Internal to pipette, not part of the public interface. The table is the one source of truth
// for the built-in commands: for each key its words (in the order the vocabulary defines them),
// its arguments, and the function that serves it for each kind of current value. Dispatch,
// compiling, commandGroups() (and so `pipette --commands`, the documentation check and the fuzz
// dictionary) all read it. Each family of commands writes its rows beside its functions, in its
// file under commands/ (command_rows.hpp says how, and how to add a command); vocabulary.cpp
// gathers them when the program is compiled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "pipette/data/internal/command.hpp"
#include "pipette/data/result.hpp"
#include "pipette/data/signature.hpp"
#include "pipette/data/value.hpp"
#include "pipette/tokenizer/token.hpp"

namespace pipette::data {

// The function that serves a command for one kind of current value. The value arrives as the
// kind's handler has always received it: a string as its bytes, an integer of any width as a
// 64-bit signed integer (an unsigned one above the int64 range wrapped), a float of either width
// as a double, a map of either kind as a map with keys of any kind. The arguments arrive read
// (CommandArgument in command.hpp), one for each token after the command word.
using StringCommand = Result (*)(CommandArguments args, std::string_view value);
using IntegerCommand = Result (*)(CommandArguments args, std::int64_t value);
using FloatCommand = Result (*)(CommandArguments args, double value);
using BooleanCommand = Result (*)(CommandArguments args, bool value);
using NilCommand = Result (*)(CommandArguments args);
using MapCommand = Result (*)(CommandArguments args, const AnyMap& value);

// The second form of a string function, which the string commands that pipes run most have: it
// writes its result into `out` in place of what `out` held, so that a caller that keeps `out`
// reuses its capacity, and returns the error instead of a Result (nothing on success; on an
// error `out` holds no particular text). The arguments and the value arrive as for
// StringCommand. REQUIRES: `value` does not refer into `out`.
using StringIntoCommand = std::optional<Error> (*)(CommandArguments args, std::string_view value,
                                                   std::string& out);

// One kind's function of a command, or none. Whether there is one is kept beside the pointer:
// a build with the null-pointer checks of UBSan does not take the comparison of a function's
// address with null for a constant, and the table is checked when the program is compiled.
// Converts to the plain function pointer (null when none), so it is called and tested as one.
template <class Function>
struct KindFunction {
  Function function = nullptr;
  bool served = false;

  constexpr KindFunction() noexcept = default;
  constexpr KindFunction(Function f) noexcept : function(f), served(true) {}  // NOLINT: converts
  constexpr operator Function() const noexcept { return function; }           // NOLINT: converts
};

// The Result form of a function that writes into a string of the caller's: its result in a
// string of its own.
template <StringIntoCommand Into>
[[nodiscard]] Result resultOf(CommandArguments args, std::string_view value) {
  std::string out;
  if (std::optional<Error> error = Into(args, value, out)) return Result(std::move(*error));
  return Result(std::move(out));
}

// Names a function that writes into a string of the caller's, for a row: `.string =
// writesInto<stringToLower>` gives the command both forms, its Result form made by resultOf.
template <StringIntoCommand Into>
struct WritesInto {};
template <StringIntoCommand Into>
inline constexpr WritesInto<Into> writesInto{};

// A command's function for strings, and its form that writes into a string of the caller's
// where it has one (null where not). Both forms give the same text and the same errors: the
// Result form of such a function is its writing form's.
struct StringFunction : KindFunction<StringCommand> {
  StringIntoCommand into = nullptr;

  constexpr StringFunction() noexcept = default;
  constexpr StringFunction(StringCommand f) noexcept  // NOLINT: converts
      : KindFunction<StringCommand>(f) {}
  template <StringIntoCommand Into>
  constexpr StringFunction(WritesInto<Into> /*tag*/) noexcept  // NOLINT: converts
      : KindFunction<StringCommand>(resultOf<Into>), into(Into) {}
};

// The functions of one command, by kind of current value; none where the kind does not serve it.
struct KindFunctions {
  StringFunction string = {};
  KindFunction<IntegerCommand> integer = {};
  KindFunction<FloatCommand> floating = {};
  KindFunction<BooleanCommand> boolean = {};
  KindFunction<NilCommand> nil = {};
  KindFunction<MapCommand> map = {};

  [[nodiscard]] constexpr bool any() const noexcept {
    return string.served || integer.served || floating.served || boolean.served || nil.served ||
           map.served;
  }
};

// Who carries a command out.
enum class CommandRole : std::uint8_t {
  Structure,  // `|` and `:`: they shape the pipe and are no command of their own
  Evaluator,  // static, index and isnull: carried out for every kind of current value
  Functions,  // the kind's function in `serve`, or the kind's rejection
};

// A list of at most Capacity items held inside its row, so that a row is written in one place,
// its words and arguments included. Made from a braced list when the program is compiled; more
// items than Capacity is a compile error.
template <class T, std::size_t Capacity>
class RowList {
 public:
  constexpr RowList() = default;
  consteval RowList(std::initializer_list<T> items) {  // NOLINT: a braced list converts
    if (items.size() > Capacity) throw "RowList: more items than a row holds";
    for (const T& item : items) items_[size_++] = item;
  }

  [[nodiscard]] constexpr const T* begin() const noexcept { return items_.data(); }
  [[nodiscard]] constexpr const T* end() const noexcept { return items_.data() + size_; }
  [[nodiscard]] constexpr std::size_t size() const noexcept { return size_; }
  [[nodiscard]] constexpr bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] constexpr const T& front() const noexcept { return items_[0]; }
  [[nodiscard]] constexpr const T& operator[](std::size_t i) const noexcept { return items_[i]; }
  // The items in place: valid as long as the row is, which for the table is the program.
  constexpr operator std::span<const T>() const noexcept {  // NOLINT: a view converts
    return {items_.data(), size_};
  }

 private:
  std::array<T, Capacity> items_{};
  std::size_t size_ = 0;
};

// The most words and arguments one row holds.
inline constexpr std::size_t kMaxRowWords = 6;
inline constexpr std::size_t kMaxRowArguments = 4;

struct BuiltinCommand {
  tokenizer::TokenKey key = 0;
  std::string_view constant;  // the key's constant, e.g. "PipeCmdToUpper"
  // The row's place among the word groups initTokenizer defines, from 1. In a family's file, 0
  // marks a row that only adds the functions of its kinds to the command another row defines.
  int order = 0;
  RowList<std::string_view, kMaxRowWords> words;
  RowList<Argument, kMaxRowArguments> arguments;
  KindFunctions serve;
  CommandRole role = CommandRole::Functions;
};

// The built-in commands in the order the vocabulary defines their words (keys 1 to
// kLastBuiltinKey, all but 3, the quoted string, which has no words).
[[nodiscard]] std::span<const BuiltinCommand> builtinCommands() noexcept;

// The largest key of a built-in command, and each key's row by key (null for 0 and for 3, the
// quoted string, which has none). Both are constants of the program, derived from the rows.
extern const tokenizer::TokenKey kLastBuiltinKey;
extern const std::span<const BuiltinCommand* const> kBuiltinCommandOfKey;

// The row of `key`, or null when no built-in command has that key (keys below 1, 3, above
// kLastBuiltinKey).
[[nodiscard]] inline const BuiltinCommand* findBuiltinCommand(tokenizer::TokenKey key) noexcept {
  // A negative key converts to a number above every index.
  const auto index = static_cast<std::uint64_t>(key);
  return index < kBuiltinCommandOfKey.size() ? kBuiltinCommandOfKey[index] : nullptr;
}

// The kinds of current value whose function serves the command, as documentation names them:
// "string, integer, float, boolean, nil, map" (in that order), "evaluator" for the commands the
// evaluator carries out, "none" for a command no kind serves.
[[nodiscard]] std::string_view servedByText(const BuiltinCommand& command) noexcept;

}  // namespace pipette::data
