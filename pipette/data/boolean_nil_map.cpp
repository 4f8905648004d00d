/*
 * Answers boolean, nil and map values with invalidCommand's result, whatever the tokens hold.
 */
#include "pipette/data/handlers.hpp"

namespace pipette::data {

Result handleBoolean(TokenList tokens, bool currentValue) {
  // Only a boolean's value goes along, as text: true passes "true".
  return invalidCommand(tokens, "boolean", currentValue ? "true" : "false");
}

Result handleNil(TokenList tokens) { return invalidCommand(tokens, "nil"); }

Result handleMap(TokenList tokens, const AnyMap& /*currentValue*/) {
  return invalidCommand(tokens, "map");
}

}  // namespace pipette::data
