// json_writer.hpp: values written as compact JSON text.
//
// Internal to pipette, not part of the public interface. The one JSON writer of the project: the
// tojson commands of every kind and the command-line tool write through it, so strings, numbers
// and maps come out alike everywhere. No white space is written.
//
//   nil             null
//   bool            true, false
//   integers        decimal, any width
//   float64         as the float tojson writes it: plain when 1e-6 <= |x| < 1e21 or x is 0,
//                   exponent form otherwise (1e+21, 1.5e-7); float32 likewise with the shortest
//                   digits of its own width
//   string          appendJSONString
//   list, strings   [a,b,c]
//   map             {"a":1,"b":2}, members in ascending byte order of their keys
// Values without a JSON form fail: NaN and the infinities ("json: unsupported value: NaN",
// "+Inf", "-Inf"), a map with keys of any kind nested in the value ("json: unsupported type:
// pipette::data::AnyMap"), a caller's value of another kind ("json: unsupported type: other"),
// a list or map inside kMaxNestingDepth others, the outermost counted as the first level
// ("json: nesting too deep"), and a text that would be longer than kMaxResultSize ("result too
// large", found before the string that would pass it is written).
//
// An interface for pipette's own programs as well: the tool writes JSON strings into its output
// buffers without making a Value. cli/README.md lists what the tool uses of the libraries; a change
// here is a change to the tool.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "pipette/data/result.hpp"
#include "pipette/data/value.hpp"

namespace pipette::data {

// Appends `text` as one JSON string: in double quotes; " and \ escaped with a backslash; LF, CR
// and TAB as \n, \r and \t; every other byte below 0x20 and each of <, > and & as \u00XX with
// lower-case hex digits; U+2028 and U+2029 as \u2028 and \u2029; each byte that is not part of
// valid UTF-8 as \ufffd; everything else (DEL and all other non-ASCII characters) unchanged.
// Example: appendJSONString(out, "<a\"b>") appends "\u003ca\"b\u003e" in quotes.
void appendJSONString(std::string& out, std::string_view text);

// The number of bytes appendJSONString appends for `text`, the quotation marks included.
// Example: EXPECT_EQ(jsonStringSize("<\xff"), 14);
[[nodiscard]] std::size_t jsonStringSize(std::string_view text) noexcept;

// The JSON text of `value`, as a string Value, or the error of a value without a JSON form.
// A map with keys of any kind fails at any depth, the top included: see mapToJSON.
[[nodiscard]] Result toJSON(const Value& value);

// The JSON object of a map with keys of any kind, as the map command tojson writes it: every key
// must be a string ("invalid key type for json conversion" otherwise, whatever else the map
// holds); then the entries are written as a map with string keys.
[[nodiscard]] Result mapToJSON(const AnyMap& map);

}  // namespace pipette::data
