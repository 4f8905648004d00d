/*
 * Checks and queues a caller's commands, then folds them into an immutable shared set the first
 * time that set is needed. Define tests a definition against both the built set and the waiting
 * ones, gives it a key and appends it to pending_. current() turns pending_ into a new set_;
 * copying, List and CommandsAccess go through it and so see earlier definitions, while moving
 * hands pending_ over unbuilt. mutex_ guards both fields, but a set already handed out is read
 * without it.
 */
#include "pipette/data/commands.hpp"

#include <algorithm>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "pipette/data/internal/command_set.hpp"
#include "pipette/data/internal/commands_access.hpp"
#include "pipette/data/internal/extra_command.hpp"
#include "pipette/data/internal/out_of_memory.hpp"
#include "pipette/data/internal/unexpected_failure.hpp"
#include "pipette/data/internal/user_command.hpp"
#include "pipette/data/text/quote.hpp"

namespace pipette::data {

// The commands defined since a Commands object's set was last built, and their words.
struct PendingCommands {
  // In order of definition, keys rising by one. Never empty once installed as pending_, which
  // Define relies on when it reads back().
  std::vector<std::shared_ptr<const UserCommand>> users;
  // Views into the texts that the commands in `users` own, so an entry must not outlive its
  // command.
  std::unordered_set<std::string_view> words;

  [[nodiscard]] bool hasWord(std::string_view word) const noexcept {
    return words.find(word) != words.end();
  }

  // Adds `user`, or nothing when memory runs out (and rethrows).
  void add(std::shared_ptr<const UserCommand> user) {
    // Room first, growing as push_back would, so that the push below cannot fail.
    if (users.size() == users.capacity())
      users.reserve(std::max<std::size_t>(16, 2 * users.size()));
    // Counts the words inserted so far, so that a failure part-way takes back just those. The
    // words must be new to the set, as check ensures; otherwise the rollback would erase another
    // command's word.
    std::size_t added = 0;
    try {
      for (const std::string_view word : user->words()) {
        words.insert(word);
        ++added;
      }
    } catch (...) {
      for (std::size_t i = 0; i < added; ++i) words.erase(user->words()[i]);
      throw;
    }
    // Comes last because the loop and its rollback still read `user`.
    users.push_back(std::move(user));
  }
};

namespace {

[[nodiscard]] bool isLetter(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// A word as messages name it: in single quotes, a byte that would not show escaped, a long one
// cut.
std::string named(std::string_view word) {
  return quote(word, '\'');
}

// Why `word` cannot be a command word, or an empty text when it can.
std::string wordFault(std::string_view word) {
  if (word.empty()) return "a command word must not be empty";
  if (!isLetter(word.front())) {
    return "command word " + named(word) + " must begin with a letter or '_'";
  }
  // Accepts 0x21 to 0x7E less the four named characters, so a space, a control byte and each byte
  // of a non-ASCII UTF-8 character are refused.
  for (const char c : word) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b >= 0x7F || c == '|' || c == ':' || c == '"' || c == '\\') {
      return "command word " + named(word) +
             " may hold only printable ASCII other than '|', ':', '\"' and '\\'";
    }
  }
  return {};
}

// Whether `kind` is one of ArgKind's values: a value cast from outside them would give the
// function fewer arguments than its signature promises.
bool isArgKind(ArgKind kind) noexcept {
  // With no default case, a compiler can warn when an ArgKind is added but not listed here; a
  // value outside the enumeration falls through to false.
  switch (kind) {
    case ArgKind::Text:
    case ArgKind::Integer:
    case ArgKind::Number:
    case ArgKind::NumberText:
    case ArgKind::Word:
    case ArgKind::Literal:
    case ArgKind::FreeText:
      return true;
  }
  return false;
}

// Whether `kinds` holds a kind of value, not only bits that name none.
bool servesAKind(Kinds kinds) noexcept {
  // Relies on Kind's values running from 0 to Kind::Other without a gap, as Kinds::Every() does. A
  // bit above Other makes empty() false yet is not counted here.
  for (unsigned k = 0; k <= static_cast<unsigned>(Kind::Other); ++k) {
    if (kinds.contains(static_cast<Kind>(k))) return true;
  }
  return false;
}

// Why `arguments` cannot be a signature, or an empty text when they can.
std::string signatureFault(const std::vector<Argument>& arguments) {
  bool optionalSeen = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const Argument& argument = arguments[i];
    if (argument.name.empty()) return "an argument must have a name";
    if (!isArgKind(argument.kind)) {
      return "argument " + std::string(argument.name) + " has an unknown kind";
    }
    // Free text takes all the remaining tokens, which would leave nothing for an argument after
    // it.
    if (argument.kind == ArgKind::FreeText && i + 1 != arguments.size()) {
      return "argument " + std::string(argument.name) + " takes free text, so it must be the last";
    }
    if (!argument.choices.empty() && argument.kind != ArgKind::Word) {
      return "argument " + std::string(argument.name) + " has choices but is no word";
    }
    // Arguments left out are not passed, so the function tells them apart by position: with START
    // optional and LENGTH required, a single value would be ambiguous.
    if (argument.optional) {
      optionalSeen = true;
    } else if (optionalSeen) {
      return "required argument " + std::string(argument.name) + " follows an optional one";
    }
  }
  return {};
}

// Returns an empty Value when the definition is acceptable, otherwise the first fault found. The
// caller must hold the lock that guards `set` and `pending`; a null `pending` means no definitions
// wait.
Result check(const CommandSet& set, const PendingCommands* pending,
             const CommandDefinition& definition) {
  if (definition.words.empty())
    return Error{"a command needs at least one word", ErrorCode::InvalidDefinition};
  std::set<std::string_view> seen;
  for (const std::string& word : definition.words) {
    if (std::string fault = wordFault(word); !fault.empty())
      return Error{std::move(fault), ErrorCode::InvalidDefinition};
    if (!seen.insert(word).second) {
      return Error{"command word " + named(word) + " is given twice", ErrorCode::InvalidDefinition};
    }
    // Waiting definitions are not in `set` yet, so both places must be searched.
    if (set.hasWord(word) || (pending != nullptr && pending->hasWord(word)))
      return Error{"command word " + named(word) + " is already defined",
                   ErrorCode::InvalidDefinition};
  }
  // From here on messages may use words.front(), since an empty list was refused above.
  if (!definition.function)
    return Error{"command '" + definition.words.front() + "' has no function",
                 ErrorCode::InvalidDefinition};
  if (!servesAKind(definition.kinds)) {
    return Error{"command '" + definition.words.front() + "' serves no kind of value",
                 ErrorCode::InvalidDefinition};
  }
  if (std::string fault = signatureFault(definition.arguments); !fault.empty()) {
    return Error{"command '" + definition.words.front() + "': " + fault,
                 ErrorCode::InvalidDefinition};
  }
  return Value();
}

}  // namespace

std::string Kinds::text() const {
  if (*this == Every()) return "every kind";
  const std::pair<Kinds, std::string_view> groups[] = {
      {String(), "string"},   {Integer(), "integer"}, {Float(), "float"},
      {Boolean(), "boolean"}, {Nil(), "nil"},         {Map(), "map"},
      {List(), "list"},       {Strings(), "strings"}, {Other(), "other"},
  };
  std::string out;
  const auto add = [&out](std::string_view name) {
    if (!out.empty()) out += ", ";
    out += name;
  };
  for (const auto& [group, name] : groups) {
    // A group held whole gives its own name; one held in part is spelled out kind by kind below.
    // Int8 and Uint8 alone fail this test for the integer group and give "int8, uint8".
    if ((bits_ & group.bits_) == group.bits_) {
      add(name);
      continue;
    }
    for (unsigned k = 0; k <= static_cast<unsigned>(Kind::Other); ++k) {
      const auto kind = static_cast<Kind>(k);
      if (group.contains(kind) && contains(kind)) add(to_string(kind));
    }
  }
  return out.empty() ? "none" : out;
}

// Copies each text into texts_ and points the views at those copies, so the command does not
// depend on the caller's strings after Define returns.
UserCommand::UserCommand(tokenizer::TokenKey key, CommandDefinition definition)
    : key_(key), kinds_(definition.kinds), function_(std::move(definition.function)) {
  for (const std::string& word : definition.words) words_.push_back(keep(word));
  choices_.reserve(definition.arguments.size());
  for (const Argument& given : definition.arguments) {
    Argument& kept = arguments_.emplace_back(given);
    kept.name = keep(given.name);
    kept.defaultText = keep(given.defaultText);
    std::vector<std::string_view>& choices = choices_.emplace_back();
    for (const std::string_view choice : given.choices) choices.push_back(keep(choice));
    // Assigned after the last push_back, because growing the vector would move the elements a view
    // refers to.
    kept.choices = choices;
  }
  summary_ = keep(definition.summary);
}

// The returned view is good only while the stored string stays put, so texts_ must be a container
// that does not move its elements as it grows.
std::string_view UserCommand::keep(std::string_view text) {
  return texts_.emplace_back(text);
}

Commands::Commands() : set_(CommandSet::builtin()) {}

Commands Commands::Extras() {
  Commands extras;
  extras.set_ = CommandSet::extras();
  return extras;
}

std::optional<Commands> Commands::Named(std::string_view name) {
  if (name.empty() || name == "builtin") return Commands();
  if (name == "extras") return Extras();
  return std::nullopt;
}
Commands::Commands(const Commands& other) : set_(other.current()) {}
Commands& Commands::operator=(const Commands& other) {
  if (this == &other) return *this;
  // Taken before this object's own lock, so the two mutexes are never held together and two
  // threads copying in opposite directions cannot deadlock.
  std::shared_ptr<const CommandSet> set = other.current();
  const std::lock_guard lock(mutex_);
  set_ = std::move(set);
  // Definitions still waiting here belonged to the set just replaced.
  pending_.reset();
  return *this;
}
// The built-in set exists once a Commands does, so taking it again cannot throw.
Commands::Commands(Commands&& other) noexcept {
  const std::lock_guard lock(other.mutex_);
  set_ = std::exchange(other.set_, CommandSet::builtin());
  pending_ = std::move(other.pending_);
}
Commands& Commands::operator=(Commands&& other) noexcept {
  if (this == &other) return *this;
  // Locks both mutexes without risk of deadlock, whichever order other threads use. The self-check
  // above is needed because locking one mutex twice is undefined.
  const std::scoped_lock lock(mutex_, other.mutex_);
  set_ = std::exchange(other.set_, CommandSet::builtin());
  pending_ = std::move(other.pending_);
  return *this;
}
// Defaulted here rather than in the header, because destroying pending_ needs the complete
// PendingCommands type.
Commands::~Commands() = default;

Result Commands::Define(CommandDefinition definition) noexcept {
  return orOutOfMemory([&]() -> Result {
    // Held from the check to the insertion, so two threads cannot both define the same word.
    const std::lock_guard lock(mutex_);
    Result checked = check(*set_, pending_.get(), definition);
    if (!checked.ok()) return checked;
    // Continues from the last waiting command, since set_ does not count those yet: if nextKey()
    // gives 200, three definitions in a row get 200, 201 and 202.
    const tokenizer::TokenKey key =
        pending_ != nullptr ? pending_->users.back()->key() + 1 : set_->nextKey();
    auto user = std::make_shared<const UserCommand>(key, std::move(definition));
    // A new queue is installed only after add succeeds. Installing it earlier could leave an empty
    // pending_ behind when memory runs out, and the next Define would call back() on an empty
    // vector.
    std::unique_ptr<PendingCommands> made;
    if (pending_ == nullptr) made = std::make_unique<PendingCommands>();
    (made != nullptr ? *made : *pending_).add(std::move(user));
    if (made != nullptr) pending_ = std::move(made);
    return Value();
  });
}

std::shared_ptr<const CommandSet> Commands::current() const {
  const std::lock_guard lock(mutex_);
  if (pending_ != nullptr) {
    // If extend throws, set_ and pending_ are both untouched, so no definition is lost and the
    // next call tries again.
    set_ = CommandSet::extend(*set_, pending_->users);
    pending_.reset();
  }
  return set_;
}

std::vector<CommandInfo> Commands::List() const {
  // The views refer to the built-in table and to the caller's commands, which every later set of
  // this object shares, so they outlive the set taken here.
  const std::shared_ptr<const CommandSet> set = current();
  std::vector<CommandInfo> list;
  list.reserve(set->entries().size());
  for (const CommandSet::Entry& entry : set->entries()) {
    CommandInfo& info = list.emplace_back();
    for (const std::string_view word : entry.words) {
      // An entry may repeat a word; the first occurrence keeps its place.
      if (std::find(info.words.begin(), info.words.end(), word) == info.words.end()) {
        info.words.push_back(word);
      }
    }
    info.arguments = entry.arguments;
    info.signature = signatureText(info.words.front(), entry.arguments);
    info.key = entry.key;
    if (entry.builtin != nullptr) {
      info.servedBy = servedByText(*entry.builtin);
      info.constant = entry.builtin->constant;
      if (entry.extra != nullptr) {
        info.extra = true;
        info.summary = entry.extra->summary;
        // "none" would read wrongly before the extra's kinds: "none" and "list" give "list", while
        // "string" and "list" give "string, list".
        if (info.servedBy == "none") info.servedBy.clear();
        if (!info.servedBy.empty()) info.servedBy += ", ";
        info.servedBy += entry.extra->kinds.text();
      }
    } else if (entry.extra != nullptr) {
      info.servedBy = entry.extra->kinds.text();
      info.summary = entry.extra->summary;
      info.builtin = false;
      info.extra = true;
    } else {
      // Reached when the entry has neither a built-in nor an extra part, so `user` must be set.
      info.servedBy = entry.user->kinds().text();
      info.summary = entry.user->summary();
      info.builtin = false;
    }
  }
  return list;
}

// Gives other parts of the library the private current(), so a call may build the waiting
// definitions and may throw.
std::shared_ptr<const CommandSet> CommandsAccess::set(const Commands& commands) {
  return commands.current();
}

}  // namespace pipette::data
