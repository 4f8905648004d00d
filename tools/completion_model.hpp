// completion_model.hpp: what shell completion of the pipette tool knows, read from its tables.
//
// The options come from the options table that the parser and --help read (cli/option_table.hpp),
// the command words from the command set that --commands lists. Each shell's script
// (completion_scripts.hpp) is written from this model alone, so a new option or command completes
// in every shell without a change here.
#pragma once

#include <string>
#include <vector>

namespace pipette::tools {

// What goes where an option's value (or an operand) is typed.
enum class Completes {
  kNothing,  // a flag, or a value of free text
  kFile,     // a file name ("FILE")
  kPipe,     // a pipe ("PIPE"): command words after each `|`
  kKeyPipe,  // PATH=PIPE: command words after the `=` and each `|`
  kNumber,   // a number ("N"): a few common ones
  kChoice,   // one of the option's choices
};

struct CompletionOption {
  char letter = '\0';  // or '\0' for none
  std::string name;    // the long name, without "--"
  bool takesValue = false;
  bool valueAfterEqualsOnly = false;  // --color[=WHEN]: optional, only after `=`
  Completes completes = Completes::kNothing;
  std::vector<std::string> choices;
  std::string summary;  // a short description: the first clause of its help
};

struct CompletionModel {
  std::vector<CompletionOption> options;
  // The command words that complete after `|`: each once, those that begin with a letter (the
  // symbols `!`, `?`, `>=` and the like are quicker typed than completed), sorted. `words` are
  // the built-in set's; `extraWords` those that the extras add, which the tool compiles against
  // unless `builtinOnly` (an option's long name; empty when there is none) is given.
  std::vector<std::string> words;
  std::vector<std::string> extraWords;
  std::string builtinOnly;
  std::vector<std::string> numbers;  // offered for a number
};

// The model of the tool as built. Throws std::bad_alloc when memory runs out.
[[nodiscard]] CompletionModel completionModel();

}  // namespace pipette::tools
