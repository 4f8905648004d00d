// json.hpp: JSON text in and out.
//
// The project's one JSON reader and writer, as the fromjson and tojson commands and the
// command-line tool (`-d`, `--json`, `--lines`) use them: the same rules, limits and messages.
//
//   Result dataset = ReadJSONDataset(R"({"name":"AtEst","n":41})");
//   Transformer t = NewTransformer(dataset.value().anyMapPtr());      // or a compiled Pipe
//   EXPECT_EQ(WriteJSON(t.Transform("index:n | add:1").value()).value(), Value("42"));
//
// Reading takes the text as exactly one JSON value with optional white space around it. Strings
// have their escapes resolved, and every byte of a string that is not valid UTF-8 (and every lone
// surrogate escape) is read as U+FFFD. Of a key that occurs twice, the later member wins. Arrays
// and objects nest at most kMaxNestingDepth (limits.hpp) levels, and what the text decodes to may
// hold at most kMaxResultSize bytes. Failures are values, with the fault and its byte offset:
// "json: invalid character 'x' at offset 6", "json: unexpected end of input at offset 5",
// "json: nesting too deep at offset N", "json: number out of range at offset N", "out of
// memory", ... Nothing is thrown.
//
// Thread safety: the functions keep no state and may run on any number of threads at once.
#pragma once

#include <cstdint>
#include <string_view>

#include "pipette/data/result.hpp"
#include "pipette/data/value.hpp"
#include "pipette/tokenizer/export.hpp"

namespace pipette::data {

// The kinds that the numbers of a JSON text become: the one rule of both readers below.
enum class JSONNumbers : std::uint8_t {
  // The default. An integer (a number without fraction or exponent) within the int64 range
  // becomes an Int64, so that integers keep their exact value (an identifier above 2^53 too);
  // every other number becomes a Float64 (2^63, 1.0 and 1e2 included). The datasets of
  // `pipette -d` and the records of `pipette --lines` are read so.
  Integers,
  // Every number becomes a Float64, integers too: what the fromjson command makes of a text.
  Float64,
};

// The JSON value of `text`: null is nil, true and false are booleans, numbers as `numbers`
// says, strings are strings, arrays Lists and objects Maps (string keys).
// Examples: ReadJSON(R"({"a":[1,"x",null]})") gives Map{{"a", List{Value::Int64(1), "x",
// nullptr}}}; ReadJSON("[1, 1.5]", JSONNumbers::Float64) gives List{1.0, 1.5}, as fromjson does.
[[nodiscard]] PIPETTE_API Result ReadJSON(std::string_view text,
                                          JSONNumbers numbers = JSONNumbers::Integers) noexcept;

// A dataset: `text` must hold one JSON object, which becomes a map with keys of any kind (all
// strings), as `pipette -d` and the records of `pipette --lines` are read. Nested objects become
// Maps and arrays Lists, numbers as `numbers` says. Fails as ReadJSON does, and with "json:
// top-level value is not an object at offset N" for another kind of value.
// Example: ReadJSONDataset(R"({"n":1,"x":1.5})") gives AnyMap{{"n", Value::Int64(1)}, {"x", 1.5}}.
[[nodiscard]] PIPETTE_API Result
ReadJSONDataset(std::string_view text, JSONNumbers numbers = JSONNumbers::Integers) noexcept;

// The compact JSON text of `value`, as a string, as tojson and `pipette --json` write it: null,
// true, false, integers in decimal, floats in their shortest form (1e+21 and 1.5e-7 past the
// plain range), strings with ", \, control characters, <, > and & escaped, lists as arrays, maps
// as objects with their keys in ascending byte order. A map with keys of any kind (a dataset) is
// written when all its keys are strings ("invalid key type for json conversion" otherwise).
// Fails for what has no JSON form: NaN and the infinities ("json: unsupported value: NaN"), a
// map with keys of any kind inside another value, a caller's value of another kind, nesting
// deeper than kMaxNestingDepth, a text longer than kMaxResultSize ("result too large").
// Example: WriteJSON(Value(Map{{"b", 1}, {"a", "x"}})).value() is the string {"a":"x","b":1}.
[[nodiscard]] PIPETTE_API Result WriteJSON(const Value& value) noexcept;

}  // namespace pipette::data
