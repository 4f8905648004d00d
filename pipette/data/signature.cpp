/*
 * Works out from a list of arguments how few and how many a command takes and its one-line
 * signature, and names argument kinds for messages.
 */
#include "pipette/data/signature.hpp"

#include <cstdint>

namespace pipette::data {

std::string_view to_string(ArgKind kind) noexcept {
  switch (kind) {
    case ArgKind::Text:
    case ArgKind::FreeText:
      return "text";
    case ArgKind::Integer:
      return "integer";
    case ArgKind::Number:
    case ArgKind::NumberText:
      return "number";
    case ArgKind::Word:
      return "word";
    case ArgKind::Literal:
      return "value";
  }
  // Reached only by a value outside the enumeration, as the switch covers every kind.
  return "text";
}

std::size_t requiredArguments(std::span<const Argument> arguments) noexcept {
  std::size_t count = 0;
  for (const Argument& argument : arguments) count += argument.optional ? 0 : 1;
  return count;
}

std::size_t maximumArguments(std::span<const Argument> arguments) noexcept {
  for (const Argument& argument : arguments) {
    // A FreeText has no upper bound, wherever it stands; without one, START [LENGTH] gives 2.
    if (argument.kind == ArgKind::FreeText) return SIZE_MAX;
  }
  return arguments.size();
}

std::string signatureText(std::string_view word, std::span<const Argument> arguments) {
  std::string text(word);
  for (const Argument& argument : arguments) {
    text += ' ';
    if (argument.optional) text += '[';
    text += argument.name;
    // Added before the closing bracket, hence [TEXT...].
    if (argument.kind == ArgKind::FreeText) text += "...";
    if (argument.optional) text += ']';
  }
  return text;
}

}  // namespace pipette::data
