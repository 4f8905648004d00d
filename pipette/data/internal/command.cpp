#include "pipette/data/internal/command.hpp"

namespace pipette::data {

Error invalidCommand(TokenList tokens, std::string_view kindName) {
  std::string message(tokens[0]->ValueString());
  message += " is not a valid command for value of type ";
  message += kindName;
  return Error{std::move(message)};
}

Error invalidCommand(TokenList tokens, std::string_view kindName, std::string_view value) {
  Error error = invalidCommand(tokens, kindName);
  error.message.reserve(error.message.size() + value.size() + 3);
  error.message += " (";
  error.message += value;
  error.message += ')';
  return error;
}

// A list of values serves no command; the message names strings, as it always has.
Result handleArray(TokenList tokens, const List& /*array*/) {
  return Error{std::string(tokens[0]->ValueString()) + " is not a valid command for string"};
}

}  // namespace pipette::data
