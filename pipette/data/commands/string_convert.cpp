// tointeger, tofloat, tonumber and tobool on strings: the whole value read by the one number and
// boolean parser (number_parse.hpp), whose error is the command's. No argument is read.
#include "pipette/data/commands/commands.hpp"
#include "pipette/data/text/number_parse.hpp"

namespace pipette::data {

Result stringToInteger(TokenList /*tokens*/, std::string_view value) {
  return parseInteger(value);
}

// tofloat and tonumber.
Result stringToFloat(TokenList /*tokens*/, std::string_view value) {
  return parseFloat(value);
}

Result stringToBoolean(TokenList /*tokens*/, std::string_view value) {
  return parseBool(value);
}

}  // namespace pipette::data
