/*
 * Makes the built-in set and the larger sets that extend it, and looks commands up by key or by
 * word. Each set is filled through a non-const pointer and handed out as const only when complete.
 * Lookup by key goes through a table of places shifted by one, so that 0 can mean no command.
 */
#include "pipette/data/internal/command_set.hpp"

#include <algorithm>

#include "pipette/data/internal/user_command.hpp"
#include "pipette/data/vocabulary.hpp"

namespace pipette::data {

CommandSet::CommandSet() = default;
CommandSet::~CommandSet() = default;

const std::shared_ptr<const CommandSet>& CommandSet::builtin() {
  // Made on first use and never destroyed: compiled pipes and static destructors may still use
  // it while the program ends.
  static const auto* const set = [] {
    // The constructor is private, so std::make_shared could not call it.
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

std::shared_ptr<const CommandSet> CommandSet::extend(const CommandSet& base,
                                                     std::shared_ptr<const UserCommand> user) {
  std::shared_ptr<CommandSet> made(new CommandSet());
  made->users_ = base.users_;
  made->users_.push_back(std::move(user));
  made->scanner_ = initTokenizer();
  // The new configuration does not take over the base's, so the words of all users' commands are
  // defined again, not just the new one's.
  for (const auto& defined : made->users_) {
    made->scanner_->DefineTokens(defined->key(), defined->words());
  }
  made->entries_.reserve(base.entries_.size() + 1);
  for (const Entry& entry : base.entries_) {
    // Users' rows are made anew from users_ below; copying them here too would list them twice.
    if (entry.builtin != nullptr) made->entries_.push_back(entry);
  }
  for (const auto& defined : made->users_) {
    made->entries_.push_back(
        Entry{defined->key(), defined->words(), defined->arguments(), nullptr, defined.get()});
  }
  // The last user's key must be the largest, or the writes below would run past the end. With a
  // first user key of 55 the table gets 56 places, 0 to 55.
  made->entryOfKey_.assign(static_cast<std::size_t>(made->users_.back()->key()) + 1, 0);
  for (std::size_t i = 0; i < made->entries_.size(); ++i) {
    made->entryOfKey_[static_cast<std::size_t>(made->entries_[i].key)] = i + 1;
  }
  return made;
}

tokenizer::TokenKey CommandSet::nextKey() const noexcept {
  return users_.empty() ? kLastBuiltinKey + 1 : users_.back()->key() + 1;
}

bool CommandSet::hasWord(std::string_view word) const noexcept {
  return std::any_of(entries_.begin(), entries_.end(), [word](const Entry& entry) {
    return std::find(entry.words.begin(), entry.words.end(), word) != entry.words.end();
  });
}

const CommandSet::Entry* CommandSet::find(tokenizer::TokenKey key) const noexcept {
  // A key equal to the table's size is already out of range: the built-in table has 55 places, so
  // 54 is its last key.
  if (key < 1 || static_cast<std::size_t>(key) >= entryOfKey_.size()) return nullptr;
  const std::size_t place = entryOfKey_[static_cast<std::size_t>(key)];
  return place == 0 ? nullptr : &entries_[place - 1];
}

}  // namespace pipette::data
