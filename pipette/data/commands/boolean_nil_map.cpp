// The boolean, nil and map commands: not, which this family defines, and the boolean, nil and map
// functions of equals, the conversions and tojson.
//
// Arguments are read unescaped (Token::ValueUnescaped). The kinds differ where like commands
// meet: tonumber gives the platform integer on a boolean (a float on an integer); tointeger on a
// boolean gives the platform integer; not serves booleans only; and the nil and map rejections
// carry no value in parentheses, where the boolean one does.
#include <string_view>

#include "pipette/data/commands/command_rows.hpp"
#include "pipette/data/commands/scalar_commands.hpp"
#include "pipette/data/text/json_writer.hpp"

namespace pipette::data::boolean_nil_map_family {
namespace {

std::string_view booleanText(bool value) {
  return value ? "true" : "false";
}

// equals on a boolean: the first argument stands for true exactly when its text is the four
// lower-case letters true; every other text (TRUE, 1, an empty string) stands for false.
Result compareBoolean(CommandArguments args, bool value) {
  if (args.empty()) return missingComparisonValue();
  const bool argument = args[0].text == "true";
  return comparisonResult(args, argument == value);
}

// equals on nil: a missing value equals no argument, so only the text for "different" is read.
Result compareNil(CommandArguments args) {
  if (args.empty()) return missingComparisonValue();
  return comparisonResult(args, false);
}

}  // namespace

Result booleanEquals(CommandArguments args, bool value) {
  return compareBoolean(args, value);
}

Result booleanNot(CommandArguments /*args*/, bool value) {
  return Value(!value);
}

// tointeger and tonumber.
Result booleanToInteger(CommandArguments /*args*/, bool value) {
  return Value::Int(value ? 1 : 0);
}

// tostring and tojson.
Result booleanToString(CommandArguments /*args*/, bool value) {
  return Value(booleanText(value));
}

Result booleanToFloat(CommandArguments /*args*/, bool value) {
  return Value(value ? 1.0 : 0.0);
}

Result booleanToBoolean(CommandArguments /*args*/, bool value) {
  return Value(value);
}

Result nilEquals(CommandArguments args) {
  return compareNil(args);
}

Result nilToJSON(CommandArguments /*args*/) {
  return Value("null");
}

Result mapToJSONCommand(CommandArguments /*args*/, const AnyMap& value) {
  return mapToJSON(value);
}

constexpr BuiltinCommand kRows[] = {
    command(PIPETTE_COMMAND_KEY(PipeCmdNot), 9, {"not", "!"}, {}, {.boolean = booleanNot}),
    alsoServes(PipeCmdEquals, {.boolean = booleanEquals, .nil = nilEquals}),
    alsoServes(PipeCmdToInteger, {.boolean = booleanToInteger}),
    alsoServes(PipeCmdToString, {.boolean = booleanToString}),
    alsoServes(PipeCmdToFloat, {.boolean = booleanToFloat}),
    alsoServes(PipeCmdToBoolean, {.boolean = booleanToBoolean}),
    alsoServes(PipeCmdToNumber, {.boolean = booleanToInteger}),
    alsoServes(PipeCmdToJSON,
               {.boolean = booleanToString, .nil = nilToJSON, .map = mapToJSONCommand}),
};

}  // namespace pipette::data::boolean_nil_map_family
