/*
 * Sorts the commands on a string value into families by the key of the command word and hands each
 * to its family's function. The whole token list goes along, command word included, so that
 * function can still read the key. A key that no case names ends in the common rejection, which
 * shows the string itself.
 */
#include "pipette/data/commands/string_handlers.hpp"
#include "pipette/data/vocabulary.hpp"

namespace pipette::data {

Error invalidStringCommand(TokenList tokens, std::string_view value) {
  return invalidCommand(tokens, "string", value);
}

// REQUIRES: at least one token, since tokens[0] is read unchecked.
Result handleStrings(TokenList tokens, std::string_view currentValue) {
  switch (tokens[0]->key) {
    case PipeCmdToUpper:
    case PipeCmdToLower:
    case PipeCmdUCFirst:
    case PipeCmdUCWords:
    case PipeCmdTrim:
    case PipeCmdPrefix:
    case PipeCmdSuffix:
    case PipeCmdReverse:
    case PipeCmdLength:
    case PipeCmdEmpty:
    case PipeCmdEquals:
    case PipeCmdNop:
    case PipeCmdToString:
      return handleStringCase(tokens, currentValue);
    case PipeCmdSplit:
    case PipeCmdReplace:
    case PipeCmdStringPad:
    case PipeCmdStringRepeat:
    case PipeCmdSubstring:
    case PipeCmdWordwrap:
      return handleStringLayout(tokens, currentValue);
    case PipeCmdToInteger:
    case PipeCmdToFloat:
    case PipeCmdToNumber:
    case PipeCmdToBoolean:
      return handleStringConversion(tokens, currentValue);
    case PipeCmdToJSON:
    case PipeCmdFromJSON:
      return handleStringJSON(tokens, currentValue);
    case PipeCmdUrlEncode:
    case PipeCmdRawUrlEncode:
    case PipeCmdUrlDecode:
    case PipeCmdBase64Encode:
    case PipeCmdBase64Decode:
    case PipeCmdHTMLSpecialChars:
    case PipeCmdHTMLEntityEncode:
    case PipeCmdHTMLEntityDecode:
    case PipeCmdPlaintext:
      return handleStringEncoding(tokens, currentValue);
    case PipeCmdMD5:
    case PipeCmdSHA1:
    case PipeCmdSHA256:
      return handleStringDigest(tokens, currentValue);
    // For example, `add` on the string abc gives "add is not a valid command for value of type
    // string (abc)".
    default:
      return invalidStringCommand(tokens, currentValue);
  }
}

}  // namespace pipette::data
