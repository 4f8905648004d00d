// compiled_pipe.hpp: what a compiled pipe holds, and the compiler that makes it.
//
// Internal to pipette, not part of the public interface (pipe.hpp is). A compiled pipe owns a copy
// of its text and of the tokens its scan made, whose views refer to that copy and to the command
// set's configuration (which it keeps alive); its steps refer to those tokens and to the values
// worked out once. Nothing in it changes after compiling, so any number of threads may evaluate
// it at once.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pipette/base/inline_buffer.hpp"
#include "pipette/data/internal/command.hpp"
#include "pipette/data/internal/command_set.hpp"
#include "pipette/data/internal/evaluator.hpp"
#include "pipette/data/pipe.hpp"
#include "pipette/tokenizer/token.hpp"

namespace pipette::data {

struct CompiledPipe {
  // A part of the text: the first byte and the number of bytes.
  struct Span {
    std::size_t offset = 0;
    std::size_t length = 0;
  };

  std::string text;
  std::shared_ptr<const CommandSet> commands;
  std::vector<tokenizer::Token> tokens;        // the scanned tokens, prev and next cleared
  std::vector<const tokenizer::Token*> lists;  // each command's tokens, one after another
  std::vector<Value> constants;                // the value of each static, the key of each index
  std::vector<Value> arguments;                // the read arguments of users' and extra commands
  // The arguments of the built-in commands, read once; a short pipe's in place.
  base::InlineBuffer<CommandArgument, 4> builtinArguments;
  std::string resolvedTexts;                          // their texts whose escapes were resolved
  std::vector<std::shared_ptr<const void>> prepared;  // what the extras prepared of them
  std::vector<Step> steps;                            // one per command, in order
  std::vector<Span> spans;                            // the text of each command
  std::vector<Diagnostic> warnings;                   // the warnings of compiling
};

// Compiles `text` against `commands` (see Compile in pipe.hpp). Throws std::bad_alloc (and
// std::length_error) when memory runs out; nothing else.
[[nodiscard]] Compilation compilePipe(std::string_view text,
                                      const std::shared_ptr<const CommandSet>& commands);

// Makes a Pipe of a compiled form; compilePipe's only way to hand one out.
struct CompileAccess {
  [[nodiscard]] static Pipe make(std::shared_ptr<const CompiledPipe> compiled) noexcept {
    return Pipe(std::move(compiled));
  }
};

}  // namespace pipette::data
