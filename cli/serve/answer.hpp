// answer.hpp: the pieces of the API's answers, shared by its endpoints.
//
// Internal to the pipette tool. A response of the playground's API (api.hpp) is a status and a
// JSON text; these give the JSON forms of what the library says (a diagnostic with its span in
// bytes and in characters, a dataset's error with its line and column, an evaluation's result,
// kind, JSON form, warnings and error) and run a pipe as a request asks (compiled against the
// extras or the built-in commands, or leniently).
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pipette/data/commands.hpp"
#include "pipette/data/pipe.hpp"
#include "pipette/data/value.hpp"

namespace pipette::cli::serve {

using nlohmann::json;

struct Response {
  int status = 200;
  std::string body;  // JSON text
};

// {"error": message} with `status`.
[[nodiscard]] Response errorResponse(int status, std::string_view message);

// The set a request compiles against: the extras, as the tool's, unless it asks for the
// built-in commands alone ("extras": false). Built once, before any evaluation forks.
[[nodiscard]] const data::Commands& commandSet(bool extras);

// JSON text of `value`; bytes that are not UTF-8 (a result may hold any) become U+FFFD.
[[nodiscard]] std::string dump(const json& value);
// `value` with status 200.
[[nodiscard]] Response ok(const json& value);

// Sets "offset", "length", "charOffset" and "charLength" of `out`: a span of `text` in bytes and
// in characters.
void addSpan(json& out, std::string_view text, std::size_t offset, std::size_t length);

// A diagnostic about `pipe`, and a list of them.
[[nodiscard]] json diagnosticJSON(const data::Diagnostic& d, std::string_view pipe);
[[nodiscard]] json diagnosticsJSON(const std::vector<data::Diagnostic>& diagnostics,
                                   std::string_view pipe);

// Where a JSON text fails: its message, byte and character offset, line and column (from 1).
[[nodiscard]] json datasetErrorJSON(const data::Error& error, std::string_view text);

// What one evaluation gives: the result's text, kind and JSON form, its warnings and error; a
// result past kMaxResultBytes gives "tooLarge": its size instead.
[[nodiscard]] json evaluationJSON(const data::Evaluation& evaluation, std::string_view pipe);

// The 422 of a result of `size` bytes, past kMaxResultBytes.
[[nodiscard]] Response tooLarge(std::size_t size);

// A pipe compiled (none with lenient) and what compiling said.
struct Prepared {
  std::optional<data::Pipe> pipe;
  json diagnostics = json::array();
};

[[nodiscard]] Prepared prepare(const std::string& pipe, bool lenient, bool extras);

// The evaluation of the pipe `text` over `dataset`: compiled, or leniently when `pipe` is none.
[[nodiscard]] data::Evaluation evaluate(const std::optional<data::Pipe>& pipe,
                                        const std::string& text, const data::Value& dataset);

// Whether a line holds only white space (a carriage return among it).
[[nodiscard]] bool isBlank(std::string_view line);

// The UTF-8 byte order mark, which some editors write at the start of a text.
inline constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

// How many bytes of a byte order mark start `text` (0 or 3): the tool skips one at the start of
// each input, the dataset's and the records', and so do the tabs.
[[nodiscard]] std::size_t byteOrderMarkAt(std::string_view text);

// The members of an evaluation's request, read and within their bounds.
struct EvaluateInput {
  std::string pipe;
  std::string dataset;
  std::string lines;
  std::string where;
  std::string set;
  bool lenient = false;
  bool extras = true;
  bool hasLines = false;
};

}  // namespace pipette::cli::serve
