/*
 * Builds the built-in, extra and extended command sets and answers lookups by key and by word.
 * Each builder fills the entries, the scanner and the first user key, then calls indexEntries, and
 * only then shares the set as const. Entries hold views and raw pointers, so what they refer to
 * must outlive the set; users_ shares ownership of the users' commands for that reason.
 */
#include "pipette/data/internal/command_set.hpp"

#include <algorithm>

#include "pipette/data/internal/extra_command.hpp"
#include "pipette/data/internal/suggest.hpp"
#include "pipette/data/internal/user_command.hpp"
#include "pipette/data/vocabulary.hpp"

namespace pipette::data {

// Defaulted here, where WordSuggester is complete: the header only declares it, and the unique_ptr
// member needs the full type to destroy it.
CommandSet::CommandSet() = default;
CommandSet::~CommandSet() = default;

const std::shared_ptr<const CommandSet>& CommandSet::builtin() {
  // Made on first use and never destroyed: compiled pipes and static destructors may still use
  // it while the program ends.
  static const auto* const set = [] {
    std::shared_ptr<CommandSet> made(new CommandSet());
    made->scanner_ = initTokenizer();
    for (const BuiltinCommand& command : builtinCommands()) {
      // Left without an entry, a structural key keeps 0 in the index and find gives null for it.
      if (command.role == CommandRole::Structure) continue;
      made->entries_.push_back(Entry{command.key, command.words, command.arguments, &command});
    }
    made->firstUserKey_ = kLastBuiltinKey + 1;
    // The index is addressed by the key itself, so it needs a slot for 0 as well as for the last
    // key.
    made->indexEntries(static_cast<std::size_t>(kLastBuiltinKey) + 1);
    return new std::shared_ptr<const CommandSet>(std::move(made));
  }();
  return *set;
}

const std::shared_ptr<const CommandSet>& CommandSet::extras() {
  static const auto* const set = [] {
    std::shared_ptr<CommandSet> made(new CommandSet());
    const CommandSet& base = *builtin();
    made->entries_.assign(base.entries_.begin(), base.entries_.end());
    tokenizer::TokenKey next = kLastBuiltinKey + 1;
    for (const ExtraCommand& extra : extraCommands()) {
      // An extra that serves no existing key is a command of its own and takes the next free key.
      if (extra.serves == 0) {
        made->entries_.push_back(
            Entry{next++, extra.words, extra.arguments, nullptr, nullptr, &extra});
        continue;
      }
      for (Entry& entry : made->entries_) {
        if (entry.key != extra.serves) continue;
        // Changes this set's copy of the entry only; the built-in set's entry keeps a null
        // `extra`.
        entry.extra = &extra;
        if (!extra.arguments.empty()) entry.arguments = extra.arguments;
      }
    }
    made->firstUserKey_ = next;
    made->scanner_ = initTokenizer();
    made->defineExtraWords();
    made->indexEntries(static_cast<std::size_t>(next));
    return new std::shared_ptr<const CommandSet>(std::move(made));
  }();
  return *set;
}

void CommandSet::defineExtraWords() {
  for (const Entry& entry : entries_) {
    if (entry.extra != nullptr && entry.builtin == nullptr) {
      scanner_->DefineStaticTokens(entry.key, entry.words);
    }
  }
}

std::shared_ptr<const CommandSet> CommandSet::extend(
    const CommandSet& base, std::span<const std::shared_ptr<const UserCommand>> users) {
  std::shared_ptr<CommandSet> made(new CommandSet());
  made->users_.reserve(base.users_.size() + users.size());
  made->users_ = base.users_;
  made->users_.insert(made->users_.end(), users.begin(), users.end());
  made->scanner_ = initTokenizer();
  made->firstUserKey_ = base.firstUserKey_;
  // The base's user entries are skipped because users_ already includes their commands, and the
  // loop below would otherwise add them twice.
  for (const Entry& entry : base.entries_) {
    if (entry.user == nullptr) made->entries_.push_back(entry);
  }
  made->defineExtraWords();
  for (const auto& defined : made->users_) {
    made->scanner_->DefineTokens(defined->key(), defined->words());
  }
  for (const auto& defined : made->users_) {
    made->entries_.push_back(
        Entry{defined->key(), defined->words(), defined->arguments(), nullptr, defined.get()});
  }
  // nextKey reads users_, so it must be filled by now. With a first user key of 50 and two
  // commands, keys 50 and 51 give a size of 52.
  made->indexEntries(static_cast<std::size_t>(made->nextKey()));
  return made;
}

// `keys` must be above every entry's key, as the writes are not bounds-checked.
void CommandSet::indexEntries(std::size_t keys) {
  entryOfKey_.assign(keys, 0);
  std::size_t wordCount = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    entryOfKey_[static_cast<std::size_t>(entries_[i].key)] = i + 1;
    wordCount += entries_[i].words.size();
  }
  words_.reserve(wordCount);
  for (const Entry& entry : entries_) words_.insert(entry.words.begin(), entry.words.end());
}

tokenizer::TokenKey CommandSet::nextKey() const noexcept {
  return users_.empty() ? firstUserKey_ : users_.back()->key() + 1;
}

bool CommandSet::hasWord(std::string_view word) const noexcept {
  return words_.find(word) != words_.end();
}

// If building the suggester throws, call_once leaves the flag unset and the next call tries again.
std::string_view CommandSet::closestWord(std::string_view typed) const {
  std::call_once(suggesterMade_, [this] {
    std::vector<std::string_view> words;
    for (const Entry& entry : entries_) {
      words.insert(words.end(), entry.words.begin(), entry.words.end());
    }
    suggester_ = std::make_unique<const WordSuggester>(std::move(words));
  });
  return suggester_->closest(typed);
}

const CommandSet::Entry* CommandSet::find(tokenizer::TokenKey key) const noexcept {
  if (key < 1 || static_cast<std::size_t>(key) >= entryOfKey_.size()) return nullptr;
  // A key in range without a command, such as 3, holds 0 here; the entry at index 0 is stored as
  // 1.
  const std::size_t place = entryOfKey_[static_cast<std::size_t>(key)];
  return place == 0 ? nullptr : &entries_[place - 1];
}

}  // namespace pipette::data
