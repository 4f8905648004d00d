/*
 * Rejects every command on a float, showing the value in the plain layout.
 */
#include "pipette/data/handlers.hpp"
#include "pipette/data/number_format.hpp"

namespace pipette::data {

Result handleFloat(TokenList tokens, double currentValue) {
  return invalidCommand(tokens, "float", formatFloat(currentValue, FloatLayout::kPlain));
}

}  // namespace pipette::data
