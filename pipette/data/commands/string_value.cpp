// The string commands that measure or test the value, or pass it on: length, empty, equals, nop
// and tostring. equals and tostring serve more kinds, whose functions are their families'.
#include <cstdint>
#include <string_view>

#include "pipette/data/commands/command_rows.hpp"
#include "pipette/data/commands/scalar_commands.hpp"

namespace pipette::data::string_value_family {

Result stringLength(CommandArguments /*args*/, std::string_view value) {
  return Value::Int(static_cast<std::int64_t>(value.size()));
}

// empty: true or the first argument for an empty value; for any other value the second of
// exactly two arguments, and false otherwise.
Result stringEmpty(CommandArguments args, std::string_view value) {
  if (value.empty()) {
    if (args.empty()) return Value(true);
    return Value(std::string(args[0].text));
  }
  if (args.size() == 2) return Value(std::string(args[1].text));
  return Value(false);
}

// equals: compares byte for byte with the first argument's text. Unlike the other kinds, a
// string without an argument to compare with names its missing argument.
Result stringEquals(CommandArguments args, std::string_view value) {
  if (args.empty()) return missingArgument("equals");
  return comparisonResult(args, args[0].text == value);
}

// nop and tostring: the value itself.
Result stringUnchanged(CommandArguments /*args*/, std::string_view value) {
  return Value(value);
}

constexpr BuiltinCommand kRows[] = {
    command(PIPETTE_COMMAND_KEY(PipeCmdNop), 6, {"nop"}, {}, {.string = stringUnchanged}),
    command(PIPETTE_COMMAND_KEY(PipeCmdEquals), 7, {"eq", "equals", "equal", "?"},
            {{"VALUE", ArgKind::Literal},
             {"IF_EQUAL", ArgKind::Text, true},
             {"IF_DIFFERENT", ArgKind::Text, true}},
            {.string = stringEquals}),
    command(PIPETTE_COMMAND_KEY(PipeCmdEmpty), 8, {"empty"},
            {{"IF_EMPTY", ArgKind::Text, true}, {"IF_NOT_EMPTY", ArgKind::Text, true}},
            {.string = stringEmpty}),
    command(PIPETTE_COMMAND_KEY(PipeCmdToString), 11, {"tostring", "str"}, {},
            {.string = stringUnchanged}),
    command(PIPETTE_COMMAND_KEY(PipeCmdLength), 33, {"length", "len"}, {},
            {.string = stringLength}),
};

}  // namespace pipette::data::string_value_family
