// command_set.hpp: an immutable set of commands and the lexer configuration that scans them.
//
// Internal to pipette, not part of the public interface. Compiling a pipe scans it with a set's
// configuration and looks each command word's key up in the set. The built-in set is made once,
// on first use, and never destroyed, so that it serves from static destructors and at exit too;
// a caller's set (commands.hpp) is a copy of the built-in rows with the caller's own commands
// after them. A set is never changed once made: any number of compilations on any threads share
// it, and a compiled pipe keeps the set it was compiled against alive.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "pipette/data/internal/command_table.hpp"
#include "pipette/data/signature.hpp"
#include "pipette/tokenizer/tokenizer.hpp"

namespace pipette::data {

class UserCommand;
struct ExtraCommand;
class WordSuggester;

class CommandSet {
 public:
  // One command of the set.
  struct Entry {
    tokenizer::TokenKey key = 0;
    std::span<const std::string_view> words;
    std::span<const Argument> arguments;
    const BuiltinCommand* builtin = nullptr;  // a built-in row, or null for a user's command
    const UserCommand* user = nullptr;        // a user's command, or null for a built-in one
    // An extra command (extra_command.hpp): a command of its own (builtin null), or the
    // functions of more kinds for the built-in one. Null in a set without the extras.
    const ExtraCommand* extra = nullptr;
  };

  // The built-in commands alone. Throws std::bad_alloc when the first call cannot make the set
  // (a later call tries again).
  [[nodiscard]] static const std::shared_ptr<const CommandSet>& builtin();

  // The built-in commands and the extra ones (extra_command.hpp), made once like builtin().
  [[nodiscard]] static const std::shared_ptr<const CommandSet>& extras();

  // A new set: `base` and `users` after its commands, in order, with a configuration of its own
  // built once: the cost is that of the words of the new set, however many `users` are. Throws
  // std::bad_alloc (and std::length_error) only. REQUIRES: no two words of `base` and `users`
  // are the same, and the keys of `users` follow base.nextKey() one by one.
  [[nodiscard]] static std::shared_ptr<const CommandSet> extend(
      const CommandSet& base, std::span<const std::shared_ptr<const UserCommand>> users);

  // The key a new command of this set gets: one above every key it has.
  [[nodiscard]] tokenizer::TokenKey nextKey() const noexcept;

  // Whether the set holds the extra commands (CommandSet::extras() and the sets extended from it).
  [[nodiscard]] bool hasExtras() const noexcept { return firstUserKey_ > kLastBuiltinKey + 1; }

  // Whether `word` is a word of a command of the set.
  [[nodiscard]] bool hasWord(std::string_view word) const noexcept;

  // The word of the set closest to `typed`, for a "did you mean" hint: closestWord (suggest.hpp)
  // over every command's words in the order of entries(). The first call on a large set indexes
  // its words (once, for every thread). Throws std::bad_alloc (and std::length_error) only.
  [[nodiscard]] std::string_view closestWord(std::string_view typed) const;

  CommandSet(const CommandSet&) = delete;
  CommandSet& operator=(const CommandSet&) = delete;
  ~CommandSet();

  // The configuration that scans the set's words. Scans may run on several threads at once; the
  // configuration itself is never changed after the set is made.
  [[nodiscard]] tokenizer::Tokenizer& scanner() const noexcept { return *scanner_; }

  // The command of `key`, or null (keys of no command, and the structural `|` and `:`).
  [[nodiscard]] const Entry* find(tokenizer::TokenKey key) const noexcept;

  // Every command: the built-in ones in the vocabulary's order, then the users' in the order of
  // their definition. The structural `|` and `:` are not among them.
  [[nodiscard]] std::span<const Entry> entries() const noexcept { return entries_; }

 private:
  friend class Commands;
  CommandSet();
  // Fills entryOfKey_ and words_ from entries_.
  void indexEntries(std::size_t keys);

  // Defines the words of the extras that are commands of their own on scanner_.
  void defineExtraWords();

  std::unique_ptr<tokenizer::Tokenizer> scanner_;
  tokenizer::TokenKey firstUserKey_ = 0;                   // the key of a first user's command
  std::vector<std::shared_ptr<const UserCommand>> users_;  // in the order of definition
  std::vector<Entry> entries_;
  std::vector<std::size_t> entryOfKey_;         // index into entries_ + 1, 0 for none
  std::unordered_set<std::string_view> words_;  // every word of entries_
  mutable std::once_flag suggesterMade_;
  mutable std::unique_ptr<const WordSuggester> suggester_;
};

}  // namespace pipette::data
