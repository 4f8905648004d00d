/*
 * Answers every call with what invalidStringCommand returns for the same arguments.
 */
#include "pipette/data/string_handlers.hpp"

namespace pipette::data {

Result handleStringDigest(TokenList tokens, std::string_view value) {
  return invalidStringCommand(tokens, value);
}

}  // namespace pipette::data
