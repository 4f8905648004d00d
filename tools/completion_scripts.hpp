// completion_scripts.hpp: the completion script of each shell, written from the model.
//
// Each script completes the options and their values (a file for FILE, the choices of --color,
// a few numbers for -j), a file where a FILE operand goes, and, inside a pipe (the first operand,
// or the value of an option that takes a PIPE), the command words after the last `|`. Nothing is
// offered inside a command's arguments (after its `:`).
#pragma once

#include <string>

#include "completion_model.hpp"

namespace pipette::tools {

// For bash with the bash-completion package: defines _pipette and binds it to `pipette`.
[[nodiscard]] std::string bashScript(const CompletionModel& model);

// For zsh's completion system (compinit): the file _pipette of a directory on $fpath.
[[nodiscard]] std::string zshScript(const CompletionModel& model);

// For fish: the file pipette.fish of a completions directory.
[[nodiscard]] std::string fishScript(const CompletionModel& model);

}  // namespace pipette::tools
