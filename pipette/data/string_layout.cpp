/*
 * Passes tokens and value on to invalidStringCommand and returns its result.
 */
#include "pipette/data/string_handlers.hpp"

namespace pipette::data {

Result handleStringLayout(TokenList tokens, std::string_view value) {
  return invalidStringCommand(tokens, value);
}

}  // namespace pipette::data
