// tointeger, tofloat, tonumber and tobool: the commands that convert a value to another kind, and
// their string functions: the whole value read by the one number and boolean parser
// (number_parse.hpp), whose error is the command's. No argument is read. The integer, float and
// boolean functions are their families'.
#include "pipette/data/commands/command_rows.hpp"
#include "pipette/data/text/number_parse.hpp"

namespace pipette::data::string_convert_family {

constexpr BuiltinCommand kRows[] = {
    command(PIPETTE_COMMAND_KEY(PipeCmdToInteger), 10, {"tointeger", "int", "toint"}, {},
            {.string = codec<parseInteger>}),
    command(PIPETTE_COMMAND_KEY(PipeCmdToFloat), 12, {"tofloat", "float"}, {},
            {.string = codec<parseFloat>}),
    command(PIPETTE_COMMAND_KEY(PipeCmdToBoolean), 13, {"toboolean", "tobool", "bool"}, {},
            {.string = codec<parseBool>}),
    command(PIPETTE_COMMAND_KEY(PipeCmdToNumber), 14, {"tonumber", "number"}, {},
            {.string = codec<parseFloat>}),
};

}  // namespace pipette::data::string_convert_family
