// commands.hpp: command sets: the built-in commands and a caller's own.
//
// A Commands object starts as the built-in commands and takes the caller's commands beside them:
// each has one or more words, the kinds of current value it serves, its arguments (the same
// signatures the built-in commands have, signature.hpp, so compiling checks them alike) and a
// function. Compiling a pipe against the set (Compile in pipe.hpp) scans the set's words, checks
// each command against its signature, and names the set's words in "did you mean" hints:
//
//   Commands commands;
//   Result defined = commands.Define({
//       .words = {"slugify", "slug"},
//       .kinds = Kinds::String(),
//       .function = [](const Value& current, std::span<const Value>) -> Result {
//         return Value(makeSlug(current.asString()));
//       }});
//   ASSERT_TRUE(defined.ok());
//   Pipe pipe = *Compile("index:title | slugify | prefix:/", commands).pipe;
//
// The words of a command are matched as every command word is: exactly and longest first, so a
// word that extends a built-in one (`md5hex` beside `md5`) scans as the caller's word while the
// built-in one still works. The rules a new word must keep, so that no pipe that compiled before
// the word was defined comes to scan differently, except as said below:
//   - it is not empty and is no word of the set yet (built-in or the caller's): a definition
//     never replaces or shadows another;
//   - it begins with an ASCII letter or `_`, as keywords do: a word beginning with a digit would
//     take over numbers (`add:5`), and one beginning with a symbol would take over a symbol word
//     followed by its argument (`+5`);
//   - its other bytes are printable ASCII other than `|`, `:`, `"` and `\`, which end a word,
//     begin a quoted string or escape in one.
// As with the built-in words, a keyword argument that begins with a defined word then scans as
// that word and the rest (after defining `geo`, `prefix:geography` must be written
// `prefix:"geography"`); compiling reports such an argument with that hint.
//
// Threads: Define, Compile against the object, List and copying it may run on several threads
// at once; assigning to the object, moving from it and destroying it may not run beside any of
// them. Definitions are gathered and the immutable set they make (its lexer configuration built
// once) is built at the first use after them, so that n definitions in a row cost about n times
// one; compilations and compiled pipes share that set: a pipe compiled earlier keeps the set it
// was compiled against, unchanged. A command's function is called from every thread that
// evaluates a pipe using it, possibly at the same time, so it must be safe to call concurrently
// (capture state only behind a lock, or immutable state). It may compile and evaluate pipes of
// its own, but REQUIRES that it destroys neither the Pipe being evaluated (its last copy) nor the
// dataset handed to Evaluate: both are read after it returns.
//
// Lifetime of a command's function: the function (a copy of what Define was given, with all it
// captured) lives in the immutable set, which every copy of the Commands object, every set built
// after it and every Pipe compiled against one of them share. It is destroyed exactly once, when
// the last of those holders is destroyed or assigned over, on the thread that does so and inside
// that call (a Pipe's or a Commands' destructor, or a compilation's, when it was the last). So a
// binding whose callables need a lock to be released (an interpreter lock) takes it in the
// destructor of the state its function captured; pipette itself never destroys a function on a
// thread of its own. A Define that fails destroys its copy before it returns.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pipette/data/result.hpp"
#include "pipette/data/signature.hpp"
#include "pipette/data/value.hpp"
#include "pipette/tokenizer/export.hpp"

namespace pipette::data {

class CommandSet;
struct PendingCommands;

// A set of kinds of current value.
class PIPETTE_API Kinds {
 public:
  constexpr Kinds() noexcept = default;
  [[nodiscard]] static constexpr Kinds Of(std::initializer_list<Kind> kinds) noexcept {
    Kinds set;
    for (const Kind kind : kinds) set.bits_ |= bit(kind);
    return set;
  }
  [[nodiscard]] static constexpr Kinds String() noexcept { return Of({Kind::String}); }
  // Integers of every width, signed and unsigned.
  [[nodiscard]] static constexpr Kinds Integer() noexcept {
    return Of({Kind::Int, Kind::Int8, Kind::Int16, Kind::Int32, Kind::Int64, Kind::Uint,
               Kind::Uint8, Kind::Uint16, Kind::Uint32, Kind::Uint64});
  }
  [[nodiscard]] static constexpr Kinds Float() noexcept {
    return Of({Kind::Float32, Kind::Float64});
  }
  [[nodiscard]] static constexpr Kinds Boolean() noexcept { return Of({Kind::Bool}); }
  [[nodiscard]] static constexpr Kinds Nil() noexcept { return Of({Kind::Nil}); }
  // Maps with string keys and maps with keys of any kind.
  [[nodiscard]] static constexpr Kinds Map() noexcept { return Of({Kind::Map, Kind::AnyMap}); }
  [[nodiscard]] static constexpr Kinds List() noexcept { return Of({Kind::List}); }
  [[nodiscard]] static constexpr Kinds Strings() noexcept { return Of({Kind::Strings}); }
  [[nodiscard]] static constexpr Kinds Other() noexcept { return Of({Kind::Other}); }
  [[nodiscard]] static constexpr Kinds Every() noexcept {
    Kinds set;
    set.bits_ = bit(Kind::Other) * 2 - 1;
    return set;
  }

  [[nodiscard]] constexpr bool contains(Kind kind) const noexcept {
    return (bits_ & bit(kind)) != 0;
  }
  [[nodiscard]] constexpr bool empty() const noexcept { return bits_ == 0; }
  friend constexpr Kinds operator|(Kinds a, Kinds b) noexcept {
    a.bits_ |= b.bits_;
    return a;
  }
  friend constexpr bool operator==(Kinds a, Kinds b) noexcept = default;

  // The set as documentation names it: "every kind", or the groups it holds in the order
  // string, integer, float, boolean, nil, map, list, strings, other, separated by ", " (a group
  // only partly held is named by its kinds: "int8, uint8").
  [[nodiscard]] std::string text() const;

 private:
  [[nodiscard]] static constexpr std::uint32_t bit(Kind kind) noexcept {
    return std::uint32_t{1} << static_cast<unsigned>(kind);
  }
  std::uint32_t bits_ = 0;
};

// What a caller's command is called with: the current value, and its arguments as compiling read
// them from the pipe, by the kind of each in its signature: Text and Word (and FreeText, all
// its tokens joined as static joins them) as a string; Integer as an int64; Number and NumberText
// as an int64 for an integer and a float64 otherwise; Literal as an int64, a float64 or a string,
// as written. Optional arguments left out are not passed, so `arguments` may be shorter than the
// signature. The function returns the command's value, or an error that ends the evaluation; an
// exception it throws ends the evaluation with "WORD failed: WHAT", WHAT cut after 1,024 bytes as
// messages cut a long value; std::bad_alloc ends it with "out of memory". Either way the error's
// diagnostic names this command.
using CommandFunction =
    std::function<Result(const Value& current, std::span<const Value> arguments)>;

// A caller's command.
struct PIPETTE_API CommandDefinition {
  std::vector<std::string> words{};   // one or more; the first names the command in messages
  Kinds kinds = Kinds::Every();       // the kinds of current value it serves
  std::vector<Argument> arguments{};  // its signature; the texts are copied
  CommandFunction function{};
  std::string summary{};  // a line of documentation, for listings (may be empty)
};

// One command of a set, as listed.
struct PIPETTE_API CommandInfo {
  std::vector<std::string_view> words;  // in definition order, each once
  std::string servedBy;                 // "string, integer", "evaluator", "every kind", ...
  std::span<const Argument> arguments;  // its signature
  std::string signature;                // e.g. "substr START [LENGTH]"
  std::string_view summary;             // a caller's or an extra's summary; empty for built-in
  bool builtin = true;                  // false for a caller's command and for an extra one
  bool extra = false;         // an extra command, or a built-in one that extras serve further
  std::int64_t key = 0;       // the command's token key
  std::string_view constant;  // a built-in key's constant, e.g. "PipeCmdToUpper"
};

class PIPETTE_API Commands {
 public:
  // The built-in commands.
  Commands();

  // The named set "extras": the built-in commands and the extra commands for record work
  // (defaults, comparisons, text tests, patterns, paths, lists, templates; docs/commands.md
  // lists them). The built-in words scan and evaluate as in the built-in set, except that
  // length, join and tojson also serve lists (and length maps). The extras' words may be symbols
  // (`??`, `>=`, `~`), which Define refuses to a caller. A caller may Define on a copy as on
  // the built-in set. A pipe compiled against this set may evaluate differently from Transform,
  // which knows only the built-in commands. Throws std::bad_alloc when the first call cannot
  // make the set.
  [[nodiscard]] static Commands Extras();

  // The set of that name: "builtin" (or an empty name) and "extras"; nothing for another name.
  [[nodiscard]] static std::optional<Commands> Named(std::string_view name);
  // A copy shares the set of `other` as it stands (building it first when definitions wait).
  // Throws std::bad_alloc (and std::length_error) when memory runs out.
  Commands(const Commands& other);
  Commands& operator=(const Commands& other);
  // Moving hands the set over and leaves `other` with the built-in commands alone, ready for use.
  Commands(Commands&& other) noexcept;
  Commands& operator=(Commands&& other) noexcept;
  ~Commands();

  // Adds a command. Fails, changing nothing, with a message naming the fault: no word, a word
  // that breaks the rules above or that two definitions share (named with its unprintable bytes
  // escaped), a function that is empty, no kind, or arguments out of order (an optional one
  // before a required one, FreeText before the last place, a Word's choices given for another
  // kind, a name that is empty, a kind that is no ArgKind). Never throws: running out of memory
  // is the error "out of memory".
  [[nodiscard]] Result Define(CommandDefinition definition) noexcept;

  // Every command: the built-in ones in the vocabulary's order, then the caller's in the order
  // of definition. The views stay valid as long as this object is neither assigned to, moved
  // from nor destroyed (a Define keeps them valid). Throws std::bad_alloc (and
  // std::length_error) when memory runs out.
  [[nodiscard]] std::vector<CommandInfo> List() const;

 private:
  friend struct CommandsAccess;
  // The set with every definition in it, built now if definitions wait.
  [[nodiscard]] std::shared_ptr<const CommandSet> current() const;

  mutable std::mutex mutex_;  // guards the two below
  mutable std::shared_ptr<const CommandSet> set_;
  // The definitions made since set_ was built; null when there are none.
  mutable std::unique_ptr<PendingCommands> pending_;
};

}  // namespace pipette::data
