// help.hpp: the texts of --help, --version and --commands.
//
// Internal to the pipette tool.
#pragma once

#include <string>

#include "pipette/data/commands.hpp"

namespace pipette::cli {

// The usage, options, examples and exit statuses.
[[nodiscard]] std::string helpText();

// "pipette 0.1.0" and a line feed: the version of the build.
[[nodiscard]] std::string versionText();

// The table of every command word, one row per key in ascending order of keys: the key, its
// constant's name, its words (each named once) and the kinds of current value whose handler
// serves it (or "evaluator"). Built from data::commandGroups(), so it lists exactly the words
// the lexer knows.
[[nodiscard]] std::string commandsTable(const data::Commands& commands);

// The hint that follows a usage error.
inline constexpr char kUsageHint[] = "Try 'pipette --help' for more information.\n";

}  // namespace pipette::cli
