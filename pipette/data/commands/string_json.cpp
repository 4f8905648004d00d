// tojson and fromjson on strings: the value written as one JSON string by the project's JSON
// writer, and the value read as one JSON text by its reader. No argument is read.
//
// tojson cannot fail short of the result limit: a string whose encoding would be longer than
// kMaxResultSize fails with "result too large" before anything is built (an escape is at most
// six bytes per byte of the value, so only a value of more than 170 MiB can reach it).
#include <string>

#include "pipette/data/commands/commands.hpp"
#include "pipette/data/internal/result_limit.hpp"
#include "pipette/data/text/json_reader.hpp"
#include "pipette/data/text/json_writer.hpp"

namespace pipette::data {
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

Result stringToJSON(TokenList /*tokens*/, std::string_view value) {
  return encodeJSONString(value);
}

Result stringFromJSON(TokenList /*tokens*/, std::string_view value) {
  return parseJSON(value);
}

}  // namespace pipette::data
