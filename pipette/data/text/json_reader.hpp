// json_reader.hpp: JSON text decoded into Values.
//
// Internal to pipette, not part of the public interface. The one JSON reader of the project:
// fromjson decodes through parseJSON, and the command-line tool reads its datasets through
// parseJSONDataset. Both read the text as exactly one JSON value (RFC 8259) with optional white
// space (space, tab, line feed, carriage return) around it. Anything else is an error: an empty
// text, a second value, a byte order mark, a comment, a NUL byte outside a string.
//
// Strings have their escapes resolved. Each byte inside a string that is not part of valid UTF-8
// is read as U+FFFD, and so is a \u escape of a surrogate that is not half of a pair (a lone
// \ud800 or \udc00), so that every decoded string is valid UTF-8. Of an object key that occurs
// twice, the later member wins.
//
// Arrays and objects nest at most kMaxNestingDepth (limits.hpp) deep, the outermost one counted
// as the first level. Decoding never recurses, so that no input can exhaust the stack while the
// value is built or destroyed, and time and memory are linear in the length of the text.
//
// Memory. A decoded value takes more memory than its text: each element of a list is a 40-byte
// Value (for two or three bytes of "[1,1,...]" or "[{},{},...]"), held twice while its list is
// made; each member of an object a node of over 100 bytes; and the parser keeps the text from one
// string or number to the next. At their peak the tool's datasets take some 40 times their text
// for lists of small objects or of empty ones, 22 for lists of one-digit numbers, 12 for lists of
// one-letter strings, 4 for strings of 30 bytes (bench/json_memory.sh). The reader counts what it
// and the parser allocate as it goes (json_memory.hpp) against `memoryLimit`, by default
// kMaxResultSize, and fails once the next step would pass it, so that the limit bounds the memory
// the value and the parser hold at their peak, whatever the shape of the text. One long string
// counts up to seven times its length (the parser's copy of its bytes as written, its decoded
// bytes, and the copies the parser would make for its message should the text fail after it):
// a string of up to a seventh of `memoryLimit` always decodes.
//
// Errors. Nothing is thrown (an allocation failure included); every failure is an Error whose
// message names the fault and the byte offset, counted from 0 in the text exactly as the caller
// passed it, where the fault lies:
//   json: unexpected end of input at offset N
//       the text ends inside a value, or holds no value at all; N is the length of the text
//   json: invalid character C at offset N
//       a character that cannot stand where it does, outside strings: "[1 2]" at offset 3,
//       "tru" + "x" at offset 3, "1." + "]" at offset 2
//   json: invalid character C after top-level value at offset N
//       text after the value: "1 2" at offset 2
//   json: invalid character C in string literal at offset N
//       a control character (a byte below 0x20) written unescaped inside a string
//   json: invalid character C in string escape at offset N
//       a backslash followed by anything but one of " \ / b f n r t u, or \u followed by
//       fewer than four hexadecimal digits: "\q" at the q, "\u12x4" at the x
//   json: number out of range at offset N
//       a number whose magnitude is beyond the largest float64 (1e400); N is where it starts.
//       A number too small to represent becomes zero without an error.
//   json: nesting too deep at offset N
//       N is the offset of the first bracket beyond kMaxNestingDepth levels
//   json: top-level value is not an object at offset N
//       parseJSONDataset only; N is where the value starts
//   out of memory
//       memory ran out (the message, unlike the others, holds no "json: ", so that making it
//       needs no memory)
//   result too large
//       parseJSON: the value and the parser's copies of its longest token would take more than
//       `memoryLimit` bytes (see Memory above)
//   json: dataset too large
//       parseJSONDataset: the same for a dataset
// C is the character at the offset in single quotes, as quote.hpp's appendEscapedCharacter
// writes it: a valid UTF-8 character as itself (a quote and a backslash with a backslash before
// them); a control or format character and a byte that begins no valid UTF-8 sequence as the
// escapes of their bytes, \a, \b, \f, \n, \r, \t or \v where a byte has such a name and \x with
// two lower-case hexadecimal digits otherwise. Example: 'x', 'é', '\n', '\x00', '\xff', and
// '\xef\xbb\xbf' for the byte order mark.
//
// Thread safety: the functions keep no state and may run on any number of threads at once.
//
// An interface for pipette's own programs as well: the tool streams a dataset file through a
// JSONSource under the dataset limit. cli/README.md lists what the tool uses of the libraries; a
// change here is a change to the tool.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "pipette/data/internal/result_limit.hpp"
#include "pipette/data/json.hpp"
#include "pipette/data/result.hpp"
#include "pipette/data/text/text_buffer.hpp"

namespace pipette::data {

// The JSON value of `text`, as fromjson decodes it: null is nil, true and false are booleans,
// every number is a Float64 (integers too; -0 is negative zero), strings are strings, arrays are
// Lists and objects are Maps (string keys), nested to any depth within the limit.
// Examples: parseJSON(R"({"a":[1,"x",true,null]})") gives Map{{"a", List{1.0, "x", true,
// nullptr}}}; parseJSON("1 2") fails with "json: invalid character '2' after top-level value at
// offset 2".
[[nodiscard]] Result parseJSON(std::string_view text, std::size_t memoryLimit = kResultSizeLimit);
// The same, with numbers as `numbers` says (json.hpp): what ReadJSON reads.
[[nodiscard]] Result parseJSONAs(std::string_view text, JSONNumbers numbers,
                                 std::size_t memoryLimit = kResultSizeLimit);

// The dataset of the command-line tool: `text` must hold one JSON object, which becomes a
// Kind::AnyMap value whose keys are all strings. Nested objects become Maps, arrays Lists;
// an integer (a number without fraction or exponent) within the range of int64 becomes a
// Value::Int64, every other number a Float64 (2^63, 1.0 and 1e2 included), unless `numbers`
// says otherwise; strings, booleans and null their own kinds. Fails as parseJSON does, and with
// "json: top-level value is not an object at offset N" when the value is of another kind. Example:
// parseJSONDataset(R"({"n":1,"x":1.5})") gives AnyMap{{"n", Value::Int64(1)}, {"x", 1.5}}. Every
// error of parseJSONDataset begins with "json: ".
[[nodiscard]] Result parseJSONDataset(std::string_view text,
                                      std::size_t memoryLimit = kResultSizeLimit,
                                      JSONNumbers numbers = JSONNumbers::Integers);

// A JSON text read piece by piece, such as a file or a pipe.
class JSONSource {
 public:
  virtual ~JSONSource() = default;

  // Appends at least one more byte of the text to `text`; false, appending nothing, at the end of
  // the text or when no more can be had, and then failure() says which.
  virtual bool readMore(TextBuffer& text) = 0;
  // Why the text could not be read to its end (a read error, a size limit), or nullopt.
  [[nodiscard]] virtual std::optional<Error> failure() const = 0;
};

// The dataset of the text that `source` gives, decoded as parseJSONDataset decodes a text in
// memory, with the same results and offsets. The text is read only as far as decoding needs
// it: a text that becomes invalid is not read beyond its fault, and one that passes the memory
// limit not beyond that point. When decoding reaches the point where the source failed, the
// result is the source's failure (whatever its message); a fault before that point is reported
// instead.
[[nodiscard]] Result parseJSONDataset(JSONSource& source,
                                      std::size_t memoryLimit = kResultSizeLimit);

}  // namespace pipette::data
