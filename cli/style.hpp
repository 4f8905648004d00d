// style.hpp: colour in the messages of the pipette tool.
//
// Internal to the pipette tool. On a terminal, diagnostics follow the colours that compilers use:
// "error:" in bold red, "warning:" in bold magenta, the message in bold, the caret line in bold
// green, and in the lines mode the location of a record's message ("line N:") in bold. Whether
// to colour is chosen once: --color=always or never, or with auto (the default) only when
// standard error is a terminal, the variable NO_COLOR is unset or empty and TERM is not "dumb".
#pragma once

#include <string>
#include <string_view>

#include "cli/options.hpp"

namespace pipette::cli {

enum class Role {
  kError,     // the word "error:"
  kWarning,   // the word "warning:"
  kMessage,   // the text of a diagnostic
  kCaret,     // the line of the caret and tildes
  kLocation,  // where a record's message is about
};

struct Style {
  bool color = false;
};

// Whether messages are coloured, for `choice` with standard error a terminal or not and the
// values of NO_COLOR and TERM (null when unset).
[[nodiscard]] bool useColor(ColorChoice choice, bool terminal, const char* noColor,
                            const char* term) noexcept;

// The style of the messages of `options`: useColor for --color, whether standard error is a
// terminal, and the environment's NO_COLOR and TERM.
[[nodiscard]] Style styleOf(const Options& options) noexcept;

// Appends `text` in the colour of `role` when `style` colours, else as it is.
void appendStyled(std::string& out, Style style, Role role, std::string_view text);

// The sequences around a styled text: the start of `role`'s colour, and the reset.
[[nodiscard]] std::string_view styleStart(Role role) noexcept;
inline constexpr std::string_view kStyleReset = "\x1b[0m";

}  // namespace pipette::cli
