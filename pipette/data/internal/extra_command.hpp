// extra_command.hpp: the rows of the extra commands, the named set "extras".
//
// Internal to pipette, not part of the public interface (Commands::Extras in commands.hpp is).
// The extras stand beside the built-in commands, never in their place: the built-in set and
// Transform scan and evaluate as they always have, and only a pipe compiled against the extras
// sees these words. An extra row is either a command of its own (words of its own, keys after
// the built-in ones) or the functions of more kinds for a built-in command (`serves`: length of
// a list, join of a list, tojson of a list), which the built-in row does not serve.
//
// Unlike a caller's command (commands.hpp), an extra may have words of symbols (`??`, `>=`, `~`),
// may prepare its arguments once when the pipe is compiled (a pattern, a path), reporting a bad
// one as a compile diagnostic at the argument, and tells the compiler what kind of value it
// gives, so that a comparison of a number with a text is caught before anything runs.
//
// Each file commands/extra_*.cpp is one family of extras with its rows (kRows) beside its
// functions; extra_commands.cpp gathers them in the order they are listed and documented.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pipette/data/commands.hpp"
#include "pipette/data/internal/command_table.hpp"
#include "pipette/data/result.hpp"
#include "pipette/data/signature.hpp"
#include "pipette/data/value.hpp"

namespace pipette::data {

// What an extra is called with when a pipe runs: the current value, its arguments as compiling
// read them (as a caller's command gets them, commands.hpp), and what its prepare function made
// of them (null when it has none), and the evaluation's warnings. Nothing here may be kept past
// the call.
struct ExtraCall {
  std::string_view word;  // the command word as written
  const Value& current;
  std::span<const Value> arguments;
  const void* prepared = nullptr;
  std::vector<Error>& warnings;  // this evaluation's warnings, to append to
};

// What compiling made of an extra's arguments: an object the calls share (immutable, read from
// any number of threads at once), or the fault of the argument at `argument` (its place in the
// signature), which compiling reports at that argument.
struct Prepared {
  std::shared_ptr<const void> object;
  std::string fault;  // empty when the arguments are good
  std::size_t argument = 0;
};

// `arguments` as read by the signature; `text` is the pipe text of the arguments, from the
// first argument's first byte to the last one's last (what a path or a template is read from).
using ExtraPrepare = Prepared (*)(std::span<const Value> arguments, std::string_view text);
using ExtraFunction = Result (*)(const ExtraCall& call);
// A value inside the current one that the command gives as it is, borrowed rather than copied
// (as index borrows what it finds), or null to have `function` make the result.
using ExtraBorrow = const Value* (*)(const ExtraCall& call);

// The kind of value a command gives, as far as compiling can tell.
enum class GivenKind : std::uint8_t { Unknown, Number, Text, Boolean };

struct ExtraCommand {
  std::string_view name;  // names the row in listings: its first word, or the built-in's
  RowList<std::string_view, kMaxRowWords> words;
  RowList<Argument, kMaxRowArguments> arguments;
  Kinds kinds;  // the kinds of current value it serves
  ExtraFunction function = nullptr;
  ExtraPrepare prepare = nullptr;
  ExtraBorrow borrow = nullptr;
  GivenKind gives = GivenKind::Unknown;
  // A built-in command whose other kinds this row serves, or 0 for a command of its own.
  tokenizer::TokenKey serves = 0;
  // Whether the command stands in for a missing value, so that the lookup just before it that
  // found nothing records no warning.
  bool replacesMissing = false;
  // Whether it compares the current value with its one argument, so that compiling refuses a
  // number against a text where it knows both kinds.
  bool compares = false;
  std::string_view summary;
};

// Every extra row, in the order of listing.
[[nodiscard]] std::span<const ExtraCommand> extraCommands() noexcept;

// The error of an extra called on a kind it serves but with a value it cannot take (a number
// compared with a text): "WORD: WHAT".
[[nodiscard]] Error extraError(std::string_view word, std::string_view what);

}  // namespace pipette::data
