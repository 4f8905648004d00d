/*
 * Reads command tokens into arguments and builds the errors that commands share. When the
 * ArgumentReader constructor cannot read the tokens in place as plain ones, readAll picks the
 * storage, measures the strings with stringBytes and passes both to readCommandArguments. Argument
 * texts are views into the token's input or into the one string `resolved`, so that string must
 * not reallocate once a text refers to it.
 */
#include "pipette/data/internal/command.hpp"

#include <functional>

#include "pipette/data/text/quote.hpp"

namespace pipette::data {
namespace {

// Whether `text` lies within `bytes`: a view of the token's own input rather than of bytes the
// reading made. std::less orders pointers into different objects too.
bool within(std::string_view text, std::string_view bytes) noexcept {
  const std::less<const char*> before;
  // Both bounds are inclusive, so an empty text at the very end of `bytes` still counts as within.
  return !before(text.data(), bytes.data()) &&
         !before(bytes.data() + bytes.size(), text.data() + text.size());
}

}  // namespace

void readCommandArguments(TokenList tokens, CommandArgument* out, std::string& resolved,
                          std::size_t room) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const tokenizer::Token& token = *tokens[i];
    CommandArgument& argument = out[i];
    // readPlain would leave both numbers of a float at 0, so they are read from the token here.
    if (token.key == tokenizer::TokenFloat) {
      argument = CommandArgument{token.value, token.ValueInt(), token.ValueFloat()};
      continue;
    }
    argument = readPlain(token);
    if (token.string == nullptr) continue;
    const tokenizer::UnescapedValue text = token.ValueUnescaped();
    // Bytes outside the token may belong to `text`, which dies with this iteration, so they are
    // copied below.
    if (within(text.view(), token.value)) {
      argument.text = text.view();
      continue;
    }
    if (resolved.empty()) resolved.reserve(room);
    // With 3 bytes already kept, the next text starts at 3 and its view runs from there to the
    // end.
    const std::size_t at = resolved.size();
    resolved.append(text.view());
    argument.text = std::string_view(resolved).substr(at);
  }
}

std::size_t stringBytes(TokenList tokens) noexcept {
  std::size_t bytes = 0;
  for (const tokenizer::Token* token : tokens) {
    if (token->string != nullptr) bytes += token->value.size();
  }
  return bytes;
}

// Starts again from the first token, overwriting what the constructor had read, and sets data_
// because the constructor returns right after.
void ArgumentReader::readAll(TokenList tokens) {
  CommandArgument* out = inPlace_.data();
  if (tokens.size() > kInPlace) {
    heap_ = std::make_unique<CommandArgument[]>(tokens.size());
    out = heap_.get();
  }
  readCommandArguments(tokens, out, resolved_, stringBytes(tokens));
  data_ = out;
}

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

Error missingArgument(std::string_view command) {
  std::string message = "missing argument for ";
  message += command;
  message += " command";
  return Error{std::move(message), ErrorCode::MissingArgument};
}

Error invalidListCommand(TokenList tokens) {
  std::string message;
  appendShown(message, tokens[0]->ValueString());
  message += " is not a valid command for string";
  return Error{std::move(message), ErrorCode::InvalidCommand};
}

}  // namespace pipette::data
