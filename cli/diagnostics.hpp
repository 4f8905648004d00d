// diagnostics.hpp: how the pipette tool shows a diagnostic about a pipe.
//
// Internal to the pipette tool. A diagnostic is shown as compilers show theirs: the severity and
// the message, then the line of the pipe it is about and a caret under the part, tildes under
// the rest of it:
//
//   error: unknown command 'strtolowr'; did you mean 'strtolower'?
//     static:Bob | strtolowr
//                  ^~~~~~~~~
//                  strtolower
//
// The last line is the fix-it line of a diagnostic with a fix (pipe.hpp): the replacement, under
// the place it goes (which may begin before the part: `subtract:3` under the `add` of `add:-3`).
// It is left out when that place is not on the line shown.
//
// The pipe's line is written as messages are (output.hpp: control characters and invalid UTF-8
// escaped) and counted in characters, so the caret stands under the part whatever the line holds.
// A long line is cut to a window around the part, with "..." where it was cut. A diagnostic
// about no part of the pipe (command 0, length 0 at offset 0: "out of memory") is shown as its
// first line alone.
//
// A pipe given with an option is shown as it was given, after the option ("--set h=index:x |
// md55"), with the caret under its part.
//
// In the lines mode a caret per record would flood the terminal: there each diagnostic is one
// line, "line N: command K: warning: MESSAGE" or "... error: MESSAGE" (appendRecordDiagnostic).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/style.hpp"
#include "pipette/data/commands.hpp"
#include "pipette/data/pipe.hpp"

namespace pipette::cli {

// Appends `d` about `pipe` in its three lines (or one, see above), each ending in a line feed.
// `given` is what stood before the pipe in its argument ("--set h="; empty for PIPE): it is shown
// before the pipe's first line. `label` names the option ("--set h"); it comes before the message
// when the diagnostic is about no part of the pipe.
// In `style`'s colours (style.hpp).
void appendDiagnostic(std::string& out, const data::Diagnostic& d, std::string_view pipe,
                      Style style, std::string_view given = {}, std::string_view label = {});

// Appends `d`, about a record, as the rest of its message line, with its line feed: "command K: "
// when it names a command, the severity ("error: " or "warning: ", coloured as in the one-shot
// mode) and the message. The caller has written the record's location.
void appendRecordDiagnostic(std::string& out, const data::Diagnostic& d, Style style);

// --check --fix: compiles `pipe` with the built-in commands, appends what compiling says to
// `messages` (as --check shows it), and applies every fix it offers (data::ApplyFixes). A pipe
// mended may show faults that its first faults hid (the arguments of a word that was unknown), so
// the fixed pipe is compiled again, its diagnostics appended after "pipette: --fix: in the fixed
// pipe:", and fixed again while fixes come, a few rounds at most. Returns the last pipe when it
// compiles (warnings and all), or no value with why not in `messages`: "pipette: --fix: no fix
// for: MESSAGE" for the first error without one, or ApplyFixes's error.
[[nodiscard]] std::optional<std::string> fixedPipe(std::string_view pipe,
                                                   const data::Commands& commands, Style style,
                                                   std::string& messages);

}  // namespace pipette::cli
