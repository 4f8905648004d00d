// scalar_commands.hpp: the pieces that the equals commands of every kind share.
//
// Internal to pipette, not part of the public interface. The integer, float, boolean and nil
// commands answer a missing comparand with the same text, and every kind builds the result of
// equals the same way; the pieces live here so that the texts cannot drift apart.
#pragma once

#include <string>
#include <string_view>

#include "pipette/data/internal/command.hpp"

namespace pipette::data {

// The error of an equals command without any argument.
[[nodiscard]] inline Error missingComparisonValue() {
  return Error{"missing value for equals command", ErrorCode::MissingArgument};
}

// The result of an equals command whose comparison gave `equal`, with `args` the command's
// arguments (comparand first). Equal: the second argument's unescaped text as a string when it
// is given, the boolean true otherwise. Different: the third argument's unescaped text as a
// string when it is given, the boolean false otherwise. The chosen text is always a string, even
// when it looks like a number.
// Example: on 5, `equals:5:yes:no` gives the string yes, `equals:6:yes` the boolean false.
[[nodiscard]] inline Value comparisonResult(CommandArguments args, bool equal) {
  const std::size_t textIndex = equal ? 1 : 2;
  if (args.size() > textIndex) return Value(std::string(args[textIndex].text));
  return Value(equal);
}

}  // namespace pipette::data
