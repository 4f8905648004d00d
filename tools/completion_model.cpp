/*
 * Gathers what command-line completion needs into one model, from the option table and the command
 * sets. Each option row is copied with its choices, the kind of value it completes and a short
 * summary of its help. Command words are then collected in sorted order, and the extras are
 * checked against them, so that no word appears in both lists.
 */
#include "completion_model.hpp"

#include <algorithm>
#include <string_view>

#include "cli/option_table.hpp"
#include "pipette/data/commands.hpp"

namespace pipette::tools {
namespace {

using cli::OptionSpec;
using cli::OptionValue;

// The order matters: fixed choices win over the value's name. A name not listed here completes
// nothing, though the option still takes a value.
Completes completesOf(const OptionSpec& optionRow) {
  if (optionRow.value == OptionValue::kNone) return Completes::kNothing;
  if (!cli::optionChoices(optionRow.id).empty()) return Completes::kChoice;
  if (optionRow.valueName == "FILE") return Completes::kFile;
  if (optionRow.valueName == "PIPE") return Completes::kPipe;
  if (optionRow.valueName == "PATH=PIPE") return Completes::kKeyPipe;
  if (optionRow.valueName == "N") return Completes::kNumber;
  return Completes::kNothing;
}

// The first clause of an option's help, on one line: up to its first `:`, `;`, `(` or `.`.
std::string summaryOf(std::string_view help) {
  std::string summary;
  // With no such mark find_first_of returns npos, which min turns into the full length. "Read FILE
  // (or more)" is cut to "Read FILE " and loses its last space below.
  for (const char c : help.substr(0, std::min(help.find_first_of(":;(."), help.size()))) {
    summary += c == '\n' ? ' ' : c;
  }
  while (!summary.empty() && (summary.back() == ' ' || summary.back() == ',')) summary.pop_back();
  return summary;
}

// The word must not be empty, since front() is read unchecked; wordsOf tests that first. Only
// ASCII letters count, whatever the locale.
bool beginsWithLetter(std::string_view word) {
  const auto b = static_cast<unsigned char>(word.front());
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

// The words of `set` that begin with a letter, sorted, each once.
std::vector<std::string> wordsOf(const data::Commands& set) {
  // The words are copied into strings, so the result does not depend on the set, which callers
  // pass as a temporary.
  std::vector<std::string> words;
  for (const data::CommandInfo& command : set.List()) {
    for (const std::string_view word : command.words) {
      if (!word.empty() && beginsWithLetter(word)) words.emplace_back(word);
    }
  }
  std::sort(words.begin(), words.end());
  // unique drops only neighbouring duplicates, so it needs the sort before it.
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

}  // namespace

CompletionModel completionModel() {
  CompletionModel model;
  for (const OptionSpec& optionRow : cli::optionTable()) {
    CompletionOption option;
    option.letter = optionRow.letter;
    option.name = std::string(optionRow.name);
    option.takesValue = optionRow.value != OptionValue::kNone;
    option.valueAfterEqualsOnly = optionRow.value == OptionValue::kAfterEquals;
    option.completes = completesOf(optionRow);
    for (const std::string_view choice : cli::optionChoices(optionRow.id)) {
      option.choices.emplace_back(choice);
    }
    option.summary = summaryOf(optionRow.help);
    // builtinOnly keeps its initial value if no row has this id.
    if (optionRow.id == cli::OptionId::kBuiltinOnly) model.builtinOnly = option.name;
    model.options.push_back(std::move(option));
  }
  model.words = wordsOf(data::Commands());
  for (std::string& word : wordsOf(data::Commands::Extras())) {
    // The binary search relies on wordsOf having sorted model.words. Extras keep their own sorted
    // order as they are moved over.
    if (!std::binary_search(model.words.begin(), model.words.end(), word)) {
      model.extraWords.push_back(std::move(word));
    }
  }
  model.numbers = {"1", "2", "4", "8", "16"};
  return model;
}

}  // namespace pipette::tools
