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

Error invalidListCommand(TokenList tokens) {
  return Error{std::string(tokens[0]->ValueString()) + " is not a valid command for string"};
}

}  // namespace pipette::data
