// output.hpp: the forms in which the pipette tool writes results and messages.
//
// Internal to the pipette tool.
//
// A result is one line: its default text form (to_string), or its JSON text with --json, in
// either case after the kind's name and a tab with --kind:
//   bATEST              string\tbATEST         (--kind)
//   map[n:7]            {"n":7}                (--json)
// The text form writes a string's bytes unchanged, so a string holding a line feed spans several
// lines; the JSON form always stays on one line.
//
// A message on standard error is one line, its text escaped as the library's messages escape the
// text they quote (quote.hpp's appendEscaped): control characters (C0 and C1), format characters
// (the byte order mark, zero-width and bidirectional controls) and bytes that are not part of
// valid UTF-8 are written as \n, \r, \t or \xHH per byte, so that no message can break a line,
// reorder what a terminal shows or send it an escape sequence. Every other character is written
// unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pipette/data/result.hpp"
#include "pipette/data/value.hpp"

namespace pipette::cli {

// How results are written: the flags --kind and --json.
struct OutputForm {
  bool kind = false;
  bool json = false;
};

// Appends `value` in `form` and a line feed to `out`. Fails only with form.json for a value
// without a JSON form, with the JSON writer's error, and appends nothing then. A map with keys
// of any kind (the dataset, for one) is written as the tojson command writes it, so its keys
// must all be strings. When memory runs out it throws std::bad_alloc or std::length_error and
// leaves `out` as it was, so that no part of a line is ever written.
[[nodiscard]] std::optional<data::Error> appendResult(std::string& out, const data::Value& value,
                                                      OutputForm form);

// The JSON text of `value` as --json writes it (a map with keys of any kind as tojson writes it),
// as a string Value, or the JSON writer's error for a value without a JSON form.
[[nodiscard]] data::Result toJsonText(const data::Value& value);

// Appends `text` as a message line's text (see above), without a line feed.
void appendMessageText(std::string& out, std::string_view text);

// Appends "pipette: " and `message` as a message line's text, with its line feed: a fault of the
// tool's own work (the command line, an input, standard output) rather than of a pipe.
void appendToolMessage(std::string& out, std::string_view message);

}  // namespace pipette::cli
