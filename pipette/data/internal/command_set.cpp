#include "pipette/data/internal/command_set.hpp"

#include "pipette/data/vocabulary.hpp"

namespace pipette::data {

CommandSet::CommandSet() = default;
CommandSet::~CommandSet() = default;

const std::shared_ptr<const CommandSet>& CommandSet::builtin() {
  // Made on first use and never destroyed: compiled pipes and static destructors may still use
  // it while the program ends.
  static const auto* const set = [] {
    std::shared_ptr<CommandSet> made(new CommandSet());
    made->scanner_ = initTokenizer();
    for (const BuiltinCommand& command : builtinCommands()) {
      if (command.role == CommandRole::Structure) continue;
      made->entries_.push_back(Entry{command.key, command.words, command.arguments, &command});
    }
    made->entryOfKey_.assign(static_cast<std::size_t>(kLastBuiltinKey) + 1, 0);
    for (std::size_t i = 0; i < made->entries_.size(); ++i) {
      made->entryOfKey_[static_cast<std::size_t>(made->entries_[i].key)] = i + 1;
    }
    return new std::shared_ptr<const CommandSet>(std::move(made));
  }();
  return *set;
}

const CommandSet::Entry* CommandSet::find(tokenizer::TokenKey key) const noexcept {
  if (key < 1 || static_cast<std::size_t>(key) >= entryOfKey_.size()) return nullptr;
  const std::size_t place = entryOfKey_[static_cast<std::size_t>(key)];
  return place == 0 ? nullptr : &entries_[place - 1];
}

}  // namespace pipette::data
