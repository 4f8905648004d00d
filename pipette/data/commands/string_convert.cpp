// tointeger, tofloat, tonumber and tobool on strings: the whole value read by the one number and
// boolean parser (number_parse.hpp), whose error is the command's. No argument is read.
#include "pipette/data/text/number_parse.hpp"
#include "pipette/data/commands/string_handlers.hpp"
#include "pipette/data/vocabulary.hpp"

namespace pipette::data {

Result handleStringConversion(TokenList tokens, std::string_view value) {
  switch (tokens[0]->key) {
    case PipeCmdToInteger:
      return parseInteger(value);
    case PipeCmdToFloat:
    case PipeCmdToNumber:
      return parseFloat(value);
    case PipeCmdToBoolean:
      return parseBool(value);
    default:
      return invalidStringCommand(tokens, value);
  }
}

}  // namespace pipette::data
