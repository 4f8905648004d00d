// signature.hpp: the arguments a command takes, as compiling a pipe checks them.
//
// Every command, built-in or a caller's own (commands.hpp), declares its arguments in order: a
// name for messages and documentation, the kind of literal that may stand there, and whether it
// may be left out. Compiling a pipe (pipe.hpp) checks each command's arguments against its
// signature before anything runs; Transform (transformer.hpp) reads signatures not at all and
// accepts every pipe, as it always has.
//
// Example: the signature of substr is START (an integer) and an optional LENGTH (an integer):
//   EXPECT_EQ(signatureText("substr", substrArguments), "substr START [LENGTH]");
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pipette/tokenizer/export.hpp"

namespace pipette::data {

// What may be written where an argument stands. Every argument is one token: a keyword (abc), an
// integer (42), a float (4.5, 1e3), a quoted string ("a b"), a command word (md5) or a single
// byte of no other token (a comma); FreeText alone takes any number of tokens.
enum class ArgKind : std::uint8_t {
  Text,        // any one token, read as the text it stands for (a quoted string without quotes)
  Integer,     // an integer literal
  Number,      // an integer or a float literal
  NumberText,  // a number read from its text: a number literal, or a quoted string holding one
  Word,        // any one token read as text, naming one of the argument's choices
  Literal,     // any one token, read as its own kind: an integer, a float, or else a text
  FreeText,    // any number of tokens, joined (the static command); only as the last argument
};

// The kind's name as messages and documentation write it: "text", "integer", "number" (also for
// NumberText), "word", "value", "text".
[[nodiscard]] PIPETTE_API std::string_view to_string(ArgKind kind) noexcept;

// One argument of a command.
struct PIPETTE_API Argument {
  std::string_view name;  // upper case in signatures and messages: START, TEXT
  ArgKind kind = ArgKind::Text;
  bool optional = false;  // only after the required arguments
  // The value a left-out optional argument stands for, as documentation writes it (may be empty).
  std::string_view defaultText = {};
  // For ArgKind::Word, the texts that mean something; any other text is accepted with a warning.
  std::span<const std::string_view> choices = {};
};

// The fewest and the most arguments a signature takes; the most is SIZE_MAX with a FreeText.
[[nodiscard]] PIPETTE_API std::size_t requiredArguments(
    std::span<const Argument> arguments) noexcept;
[[nodiscard]] PIPETTE_API std::size_t maximumArguments(
    std::span<const Argument> arguments) noexcept;

// The one-line signature of a command word: the word, then each argument's name, in brackets when
// optional, FreeText ones followed by "...":
//   "toupper", "substr START [LENGTH]", "static [TEXT...]".
[[nodiscard]] PIPETTE_API std::string signatureText(std::string_view word,
                                                    std::span<const Argument> arguments);

}  // namespace pipette::data
