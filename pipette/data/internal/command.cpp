#include "pipette/data/internal/command.hpp"

#include "pipette/data/text/quote.hpp"

namespace pipette::data {

Error invalidCommand(TokenList tokens, std::string_view kindName) {
  std::string message;
  appendShown(message, tokens[0]->ValueString());
  message += " is not a valid command for value of type ";
  message += kindName;
  return Error{std::move(message), ErrorCode::InvalidCommand};
}

Error invalidCommand(TokenList tokens, std::string_view kindName, std::string_view value) {
  Error error = invalidCommand(tokens, kindName);
  error.message += " (";
  appendShown(error.message, value);
  error.message += ')';
  return error;
}

Error invalidListCommand(TokenList tokens) {
  std::string message;
  appendShown(message, tokens[0]->ValueString());
  message += " is not a valid command for string";
  return Error{std::move(message), ErrorCode::InvalidCommand};
}

}  // namespace pipette::data
