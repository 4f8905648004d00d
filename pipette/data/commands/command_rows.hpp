// command_rows.hpp: how a family of built-in commands writes its rows of the command table.
//
// Internal to pipette, not part of the public interface. Each file of commands/ is one family: its
// functions, then its rows (kRows), each row beside the functions it names. A row that defines a
// command gives its key, its place in the vocabulary's definition order, its words, its arguments
// and the functions of the kinds this family serves; a family that serves more kinds of a command
// another family defines adds its functions with alsoServes. vocabulary.cpp compiles every family
// file as part of its own unit, so that the whole table and the lexer's word index are laid out
// when the program is compiled, and checks there that the keys run from 1 without gaps, that the
// places run from 1 without gaps, and that no kind of a command is served twice.
//
// Arguments follow one convention throughout: a function is handed them read, one
// CommandArgument (internal/command.hpp) for each token after the command word, and takes each in
// the form it needs: `text` unescaped, `integer` as Token::ValueInt reads it, `number` as
// Token::ValueFloat does; arguments a command does not read are ignored. A compiled pipe reads
// them once when it is compiled and Transform at each call, and both hand the same function the
// same arguments. So a function sees no token: the one message that quotes the command word as
// written, the kind's rejection, is the evaluator's, which keeps the tokens. A command whose
// result would depend on more of its tokens than these readings (a message that quotes an
// argument as written, quotes and escapes included; a warning while reading) has no place in
// this form. No built-in command is such today; one would be an evaluatorCommand, carried out
// in evaluator.cpp beside static, index and isnull, where every step keeps its tokens
// (Step::tokens) on both paths.
//
// The string commands that pipes run most (case maps, prefix and suffix, trim, reverse, digests)
// write their result into a string of the caller's (StringIntoCommand, command_table.hpp), named
// in the row as `.string = writesInto<function>`: a compiled pipe hands them strings it keeps
// from step to step, and the Result form that Transform calls is made of the same function, so
// that both paths give the same text and the same errors.
//
// Adding a built-in command:
//   1. Its family's file under commands/: its functions, and its row in kRows. Its key is the
//      next after kLastBuiltinKey and its place the next after the last one (the original keys
//      1 to 54 and their places are fixed); a key beyond them gets its constant in the family's
//      file. A new family is a new file, included and named in kFamilies in vocabulary.cpp.
//   2. Its test, tests/data/<family>_test.cpp.
//   3. Its section in docs/commands.md: the prose and the examples. The page's index of words
//      and the section's heading lines are written from the table by
//      `pipette-gen-commands-doc --write docs/commands.md` (tools/gen_commands_doc.cpp), and the
//      fuzz dictionary by `pipette-gen-pipe-dict > fuzz/pipe.dict`; the test suite fails while
//      either is stale.
#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

#include "pipette/data/internal/command.hpp"
#include "pipette/data/internal/command_table.hpp"
#include "pipette/data/internal/result_limit.hpp"
#include "pipette/data/vocabulary.hpp"

// A row's key and its constant's name, so that the name is written once:
// PIPETTE_COMMAND_KEY(PipeCmdNop) is the key PipeCmdNop named "PipeCmdNop". Only the preprocessor
// can spell an identifier as text.
#define PIPETTE_COMMAND_KEY(constant) (::pipette::data::CommandKey{(constant), #constant})

namespace pipette::data {

struct CommandKey {
  tokenizer::TokenKey key;
  std::string_view constant;
};

using RowWords = RowList<std::string_view, kMaxRowWords>;
using RowArguments = RowList<Argument, kMaxRowArguments>;

// A command served by the functions of `serve`.
[[nodiscard]] constexpr BuiltinCommand command(CommandKey key, int order, RowWords words,
                                               RowArguments arguments, KindFunctions serve) {
  return BuiltinCommand{key.key, key.constant, order, words, arguments, serve};
}

// A command the evaluator carries out itself, for every kind of current value.
[[nodiscard]] constexpr BuiltinCommand evaluatorCommand(CommandKey key, int order, RowWords words,
                                                        RowArguments arguments) {
  return BuiltinCommand{key.key, key.constant, order, words, arguments, {}, CommandRole::Evaluator};
}

// A symbol that shapes the pipe and is no command of its own.
[[nodiscard]] constexpr BuiltinCommand structure(CommandKey key, int order, RowWords words) {
  return BuiltinCommand{key.key, key.constant, order, words, {}, {}, CommandRole::Structure};
}

// The functions of more kinds for the command with `key`, whose row is in another family's file.
[[nodiscard]] constexpr BuiltinCommand alsoServes(tokenizer::TokenKey key, KindFunctions serve) {
  BuiltinCommand row;
  row.key = key;
  row.serve = serve;
  return row;
}

// The string function of a command that reads no argument and gives what `Codec` makes of the
// value: Codec(leading..., value), or Codec(leading..., value, kMaxResultSize) for a codec that
// takes the largest result it may make after the text (as those of text/ do).
// Example: command(..., {.string = codec<urlEncode>}) gives urlencode.
template <auto Codec, auto... Leading>
[[nodiscard]] Result codec(CommandArguments /*args*/, std::string_view value) {
  if constexpr (std::is_invocable_v<decltype(Codec), decltype(Leading)..., std::string_view>) {
    return Result(Codec(Leading..., value));
  } else {
    static_assert(
        std::is_invocable_v<decltype(Codec), decltype(Leading)..., std::string_view, std::size_t>,
        "a codec takes the value, or the value and the largest result");
    return Result(Codec(Leading..., value, kResultSizeLimit));
  }
}

}  // namespace pipette::data
