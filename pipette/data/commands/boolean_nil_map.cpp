// The boolean, nil and map commands.
//
// Arguments are read unescaped (Token::ValueUnescaped). The kinds differ where like commands
// meet: tonumber gives the platform integer on a boolean (a float on an integer); tointeger on a
// boolean gives the platform integer; not serves booleans only; and the nil and map rejections
// carry no value in parentheses, where the boolean one does.
#include <string_view>

#include "pipette/data/internal/command.hpp"
#include "pipette/data/text/json_writer.hpp"
#include "pipette/data/commands/scalar_commands.hpp"
#include "pipette/data/vocabulary.hpp"

namespace pipette::data {
namespace {

std::string_view booleanText(bool value) {
  return value ? "true" : "false";
}

// equals on a boolean: the first argument stands for true exactly when its text is the four
// lower-case letters true; every other text (TRUE, 1, an empty string) stands for false.
Result compareBoolean(TokenList tokens, bool value) {
  const TokenList args = arguments(tokens);
  if (args.empty()) return missingComparisonValue();
  const bool argument = args[0]->ValueUnescaped().view() == "true";
  return comparisonResult(args, argument == value);
}

// equals on nil: a missing value equals no argument, so only the text for "different" is read.
Result compareNil(TokenList tokens) {
  const TokenList args = arguments(tokens);
  if (args.empty()) return missingComparisonValue();
  return comparisonResult(args, false);
}

}  // namespace

Result handleBoolean(TokenList tokens, bool currentValue) {
  switch (tokens[0]->key) {
    case PipeCmdEquals:
      return compareBoolean(tokens, currentValue);
    case PipeCmdNot:
      return Value(!currentValue);
    case PipeCmdToInteger:
    case PipeCmdToNumber:
      return Value::Int(currentValue ? 1 : 0);
    case PipeCmdToString:
    case PipeCmdToJSON:
      return Value(booleanText(currentValue));
    case PipeCmdToFloat:
      return Value(currentValue ? 1.0 : 0.0);
    case PipeCmdToBoolean:
      return Value(currentValue);
    default:
      return invalidCommand(tokens, "boolean", booleanText(currentValue));
  }
}

Result handleNil(TokenList tokens) {
  switch (tokens[0]->key) {
    case PipeCmdEquals:
      return compareNil(tokens);
    case PipeCmdToJSON:
      return Value("null");
    default:
      return invalidCommand(tokens, "nil");
  }
}

Result handleMap(TokenList tokens, const AnyMap& currentValue) {
  if (tokens[0]->key == PipeCmdToJSON) return mapToJSON(currentValue);
  return invalidCommand(tokens, "map");
}

}  // namespace pipette::data
