/*
 * Rejects every command on an integer, with the value as text in the message.
 */
#include "pipette/data/handlers.hpp"
#include "pipette/data/number_format.hpp"

namespace pipette::data {

Result handleInteger(TokenList tokens, std::int64_t currentValue) {
  return invalidCommand(tokens, "integer", formatInteger(currentValue));
}

}  // namespace pipette::data
