/*
 * Settles whether messages carry escape sequences, and wraps text in them. styleOf gathers the
 * option, the terminal state and the environment for useColor, which reads no global state itself;
 * appendStyled then acts on the resulting Style.
 */
#include "cli/style.hpp"

#include <unistd.h>

#include <cstdlib>

namespace pipette::cli {

bool useColor(ColorChoice choice, bool terminal, const char* noColor, const char* term) noexcept {
  switch (choice) {
    case ColorChoice::kAlways:
      return true;
    case ColorChoice::kNever:
      return false;
    case ColorChoice::kAuto:
      break;
  }
  if (!terminal) return false;
  if (noColor != nullptr && noColor[0] != '\0') return false;
  return term == nullptr || std::string_view(term) != "dumb";
}

Style styleOf(const Options& options) noexcept {
  return {useColor(options.color, ::isatty(STDERR_FILENO) == 1, std::getenv("NO_COLOR"),
                   std::getenv("TERM"))};
}

std::string_view styleStart(Role role) noexcept {
  switch (role) {
    case Role::kError:
      return "\x1b[1;31m";
    case Role::kWarning:
      return "\x1b[1;35m";
    case Role::kCaret:
      return "\x1b[1;32m";
    case Role::kMessage:
    case Role::kLocation:
      return "\x1b[1m";
  }
  return "";
}

void appendStyled(std::string& out, Style style, Role role, std::string_view text) {
  if (!style.color) {
    out.append(text);
    return;
  }
  // The reset ends every attribute, not just this role's, so styled texts can follow one another
  // but not nest: an outer style would stop after the inner text.
  out.append(styleStart(role)).append(text).append(kStyleReset);
}

}  // namespace pipette::cli
