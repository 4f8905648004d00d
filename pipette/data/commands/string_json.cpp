// tojson and fromjson: the commands that write a value as JSON text and read one, and their
// string functions: the value written as one JSON string by the project's JSON writer, and the
// value read as one JSON text by its reader. No argument is read. The functions of the other
// kinds are their families'.
//
// tojson cannot fail short of the result limit: a string whose encoding would be longer than
// kMaxResultSize fails with "result too large" before anything is built (an escape is at most
// six bytes per byte of the value, so only a value of more than 170 MiB can reach it).
#include <string>

#include "pipette/data/commands/command_rows.hpp"
#include "pipette/data/internal/result_limit.hpp"
#include "pipette/data/text/json_reader.hpp"
#include "pipette/data/text/json_writer.hpp"

namespace pipette::data::string_json_family {
namespace {

Result encodeJSONString(std::string_view value) {
  // Counting the exact size costs a pass; only a value this long can need it.
  if (value.size() > (kResultSizeLimit - 2) / 6 && jsonStringSize(value) > kResultSizeLimit) {
    return resultTooLarge();
  }
  std::string out;
  appendJSONString(out, value);
  return Value(std::move(out));
}

}  // namespace

constexpr BuiltinCommand kRows[] = {
    command(PIPETTE_COMMAND_KEY(PipeCmdToJSON), 15, {"tojson", "json", "encodejson", "jsonencode"},
            {}, {.string = codec<encodeJSONString>}),
    command(PIPETTE_COMMAND_KEY(PipeCmdFromJSON), 16, {"fromjson", "decodejson", "jsondecode"}, {},
            {.string = codec<parseJSON>}),
};

}  // namespace pipette::data::string_json_family
