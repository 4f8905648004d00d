// The string commands that measure or test the value, or pass it on: length, empty, equals, nop
// and tostring.
#include <cstdint>
#include <string_view>

#include "pipette/data/commands/commands.hpp"
#include "pipette/data/commands/scalar_commands.hpp"

namespace pipette::data {

Result stringLength(TokenList /*tokens*/, std::string_view value) {
  return Value::Int(static_cast<std::int64_t>(value.size()));
}

// empty: true or the first argument for an empty value; for any other value the second of
// exactly two arguments, and false otherwise.
Result stringEmpty(TokenList tokens, std::string_view value) {
  const TokenList args = arguments(tokens);
  if (value.empty()) {
    if (args.empty()) return Value(true);
    return Value(args[0]->ValueUnescapedString());
  }
  if (args.size() == 2) return Value(args[1]->ValueUnescapedString());
  return Value(false);
}

// equals: compares byte for byte with the first argument's text. Unlike the other kinds, a
// string without an argument to compare with names its missing argument.
Result stringEquals(TokenList tokens, std::string_view value) {
  const TokenList args = arguments(tokens);
  if (args.empty()) return missingArgument("equals");
  return comparisonResult(args, args[0]->ValueUnescaped().view() == value);
}

// nop and tostring: the value itself.
Result stringUnchanged(TokenList /*tokens*/, std::string_view value) {
  return Value(value);
}

}  // namespace pipette::data
