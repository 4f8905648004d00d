// evaluator.hpp: carrying out the commands of a pipe, one after another.
//
// Internal to pipette, not part of the public interface. Transform (transformer.cpp) and compiled
// pipes (pipe.cpp) both evaluate through these steps, so that both give the same results and
// messages:
//   1. groupCommands: the scanned tokens cut into commands at `|`, each `:` dropped;
//   2. for each command, applyCommand: static, index and isnull by the evaluator itself, every
//      other command by the function that the command's row names for the current value's kind
//      (its arguments read once by the compiler, or for the call by Transform), or the kind's
//      rejection; a built-in function on a string, the usual step, is called straight from
//      either path's loop;
//   3. the current value at the end is the result; the first error ends the evaluation.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pipette/base/inline_buffer.hpp"
#include "pipette/data/internal/command.hpp"
#include "pipette/data/internal/command_table.hpp"
#include "pipette/data/result.hpp"
#include "pipette/data/value.hpp"
#include "pipette/data/vocabulary.hpp"
#include "pipette/tokenizer/stream.hpp"

namespace pipette::data {

class UserCommand;
struct ExtraCommand;

// One command of a pipe, ready to run.
struct Step {
  TokenList tokens;  // the command word first; never empty
  // The built-in row of the command word's key; null for a user's command, and for a first token
  // that is no command word (which every kind rejects).
  const BuiltinCommand* builtin = nullptr;
  // A compiled pipe works out what never changes once: the value of static, the key of index.
  // Null where the evaluator is to work it out from the tokens.
  const Value* constant = nullptr;
  // A built-in command's arguments as its functions take them, read once when the pipe was
  // compiled; without them (Transform) the evaluator reads them from the tokens at each call.
  bool argumentsRead = false;
  CommandArguments read;
  // A compiled pipe's built-in step that no extra shares: the function for a string, which the
  // evaluator calls without looking further when the current value is one (null for none).
  StringCommand onString = nullptr;
  // The same function's form that writes into a string the evaluation keeps, where it has one
  // (null for none): called in place of onString.
  StringIntoCommand intoRoom = nullptr;
  // A user's command (commands.hpp) and its arguments, read once when the pipe was compiled.
  const UserCommand* user = nullptr;
  std::span<const Value> arguments;
  // An extra command (extra_command.hpp): one of its own, or the kinds it adds to `builtin`;
  // its arguments are read into `arguments` as a user's are, and `prepared` is what its
  // prepare function made of them.
  const ExtraCommand* extra = nullptr;
  const void* prepared = nullptr;
};

// One command of a grouped pipe: a range of its token array.
struct CommandRange {
  std::uint32_t begin;
  std::uint32_t end;
};

// How the tokens of a pipe make its commands, for Transform and the compiler alike: `|` ends a
// command, `:` is dropped, every other token is kept in pipe order, and a command without tokens
// (`| |`) is none. `next()` gives the tokens in order, then null. The kept tokens go to `kept`
// and the range of each command to `ranges`; returns how many of each. REQUIRES: `kept` has room
// for every token, `ranges` for one more than that.
template <class NextToken>
[[gnu::always_inline]] inline std::pair<std::uint32_t, std::uint32_t> groupTokens(
    NextToken next, const tokenizer::Token** kept, CommandRange* ranges) noexcept {
  std::uint32_t keptCount = 0;
  std::uint32_t rangeCount = 0;
  std::uint32_t begin = 0;
  for (const tokenizer::Token* token = next(); token != nullptr; token = next()) {
    if (token->key == PipeSymbol) {
      if (keptCount > begin) ranges[rangeCount++] = CommandRange{begin, keptCount};
      begin = keptCount;
    } else if (token->key != PipeCmdDelimiter) {
      kept[keptCount++] = token;
    }
  }
  if (keptCount > begin) ranges[rangeCount++] = CommandRange{begin, keptCount};
  return {keptCount, rangeCount};
}

// The commands of a scanned pipe, as groupTokens makes them. The buffers keep a short pipe's
// commands in place, so that Transform allocates nothing for them.
struct GroupedCommands {
  base::InlineBuffer<const tokenizer::Token*, 32> tokens;
  base::InlineBuffer<CommandRange, 16> commands;

  [[nodiscard]] TokenList tokensOf(const CommandRange& range) const noexcept {
    return {tokens.data() + range.begin, range.end - range.begin};
  }
};
// Reads every token of `stream` from its head, leaving its cursor where it was. REQUIRES: `out`
// is empty.
void groupCommands(tokenizer::Stream& stream, GroupedCommands& out);

// Two strings that a compiled pipe's string steps write their results into by turns, each
// step into the one that does not hold the value it reads, so that their capacity serves step
// after step (and evaluation after evaluation, for a caller that keeps them).
struct StringRooms {
  std::string room[2];
};

// The value flowing through a pipe. It starts as the dataset and stays a reference to the
// dataset, or to a value inside it that index found (or a value a compiled pipe made once), until
// a command makes a value of its own: an evaluation only reads the dataset, never copies it and
// never changes a reference count that other evaluations share.
//
// A command's result is made in place in one of two slots, so that it is not moved again: the
// value before it stays alive in the other slot while the command reads it. A string step that
// writes into a room (StringRooms) leaves the current value there, a string that is no Value
// yet: text() reads it, and settle() makes it the Value that get() gives.
class CurrentValue {
 public:
  explicit CurrentValue(const Value& dataset, StringRooms* rooms = nullptr) noexcept
      : in_(&dataset), rooms_(rooms) {}
  CurrentValue(const CurrentValue&) = delete;
  CurrentValue& operator=(const CurrentValue&) = delete;
  ~CurrentValue() {
    for (Slot& slot : slots_) slot.clear();
  }

  // REQUIRES: the current value is in no room (settle()).
  [[nodiscard]] const Value& get() const noexcept { return *in_; }

  // Whether the current value is a string, and its text. REQUIRES (text): isString().
  [[nodiscard]] bool isString() const noexcept { return room_ != nullptr || in_->isString(); }
  [[nodiscard]] std::string_view text() const noexcept {
    return room_ != nullptr ? std::string_view(*room_) : in_->asString();
  }

  // The room the next string step writes into: not the one the current value is in.
  // REQUIRES: the object was made with rooms.
  [[nodiscard]] std::string& spareRoom() noexcept { return rooms_->room[spareRoom_]; }
  // What the step wrote into spareRoom() becomes the current value.
  void keepRoom() noexcept {
    room_ = &rooms_->room[spareRoom_];
    spareRoom_ ^= 1;
  }
  // Makes a current value that is in a room a Value of its own, which get() gives.
  void settle() {
    if (room_ == nullptr) return;
    std::string& text = *room_;
    room_ = nullptr;
    set(Value(std::move(text)));
  }

  // REQUIRES: `value` outlives this object (a value of the dataset, or one inside the value
  // this object holds, or one the caller keeps).
  void borrow(const Value& value) noexcept {
    in_ = &value;
    owned_ = nullptr;
    room_ = nullptr;
  }

  // Makes the next value with `make()`, which returns a Result and may read get(). On success
  // the result's value becomes the current value; on failure the current value stays. Returns
  // the result, valid until the next call.
  template <class Make>
  Result& produce(Make&& make) {
    Slot& slot = slots_[spare_];
    slot.clear();
    new (&slot.result) Result(make());
    slot.live = true;
    if (slot.result.ok()) {
      in_ = &slot.result.value();
      owned_ = &slot.result;
      room_ = nullptr;
      spare_ ^= 1;
    }
    return slot.result;
  }
  void set(Value&& value) {
    (void)produce([&value] { return Result(std::move(value)); });
  }

  // The value at the end of the evaluation, as a value of its own.
  [[nodiscard]] Value take() && {
    if (room_ != nullptr) return Value(std::move(*room_));
    if (owned_ != nullptr) return std::move(*owned_).value();
    return *in_;
  }
  // The same, into `out`: the last command's result itself when the value is its. A string that
  // `out` held (a kept evaluation's last result) gives its buffer, if it has one, to the room the
  // value leaves.
  [[gnu::always_inline]] void takeInto(Result& out) && {
    if (room_ != nullptr) {
      if (out.ok() && holdsBuffer(out.value())) [[unlikely]] {
        recycleInto(out);
        return;
      }
      // Made in place: the string moves once, not through a Result of its own.
      std::destroy_at(&out);
      std::construct_at(&out, std::move(*room_));
    } else if (owned_ != nullptr) {
      std::destroy_at(&out);
      std::construct_at(&out, std::move(*owned_));
    } else {
      out = Result(*in_);
    }
  }

 private:
  // Whether `value` is a string whose text is not held in place, inside the value itself: only
  // such a string has a buffer to give, and a short one would cost its exchange for nothing.
  [[nodiscard]] static bool holdsBuffer(const Value& value) noexcept {
    if (!value.isString()) return false;
    const void* text = value.asString().data();
    const std::less<const void*> before;
    return before(text, &value) || !before(text, &value + 1);
  }

  // takeInto's exchange: the room's string to `out`, the string of `out` to the room.
  [[gnu::noinline]] void recycleInto(Result& out) noexcept {
    std::string spent = std::move(out).value().takeString();
    std::destroy_at(&out);
    std::construct_at(&out, std::move(*room_));
    *room_ = std::move(spent);
  }

  struct Slot {
    union {
      Result result;
    };
    bool live = false;
    Slot() noexcept {}  // NOLINT: the result is made in place by produce()
    ~Slot() {}
    void clear() noexcept {
      if (live) result.~Result();
      live = false;
    }
  };

  const Value* in_;          // the current value, unless it is in a room
  Result* owned_ = nullptr;  // the slot whose value in_ is, or null
  Slot slots_[2];
  unsigned spare_ = 0;
  unsigned spareRoom_ = 0;
  std::string* room_ = nullptr;  // the room the current value is in, or null
  StringRooms* rooms_;
};

// Evaluates the commands of a grouped scan over `dataset`, as Transform does: each command's row
// looked up by the key of its first token, the first error returned with a nil value, a failed
// index lookup appending "index not found: KEY" to `warnings` and going on with nil. Never throws
// but std::bad_alloc (and std::length_error), which the caller turns into "out of memory".
[[nodiscard]] Result evaluateGrouped(const GroupedCommands& grouped, const Value& dataset,
                                     std::vector<Error>& warnings);

// What an evaluation of prepared steps reports beside its result.
struct StepsReport {
  std::vector<Error> warnings;              // the failed lookups, in order
  std::vector<std::uint32_t> warningSteps;  // the place in the steps of each warning's command
  std::size_t failedStep = 0;               // on an error, the failing step's place
  std::exception_ptr thrown;                // what a caller's command threw, if one did
};

// Evaluates prepared steps over `dataset`, as evaluateGrouped evaluates the same commands, with
// what it reports beside the result in `report`. The result goes into `out`, which the caller
// owns (no copy or move of it on the way).
void evaluateSteps(std::span<const Step> steps, const Value& dataset, Result& out,
                   StepsReport& report);
// The same with rooms the caller keeps from one evaluation to the next; a string that `out`
// holds when the evaluation ends in a room gives the room its buffer.
void evaluateSteps(std::span<const Step> steps, const Value& dataset, Result& out,
                   StepsReport& report, StringRooms& rooms);

// The same, for a pipe whose first step is an index command whose lookup the caller made: the
// steps after it run over `member`, the value it found, or over nil after the warning
// "index not found: KEY" when `member` is null. REQUIRES: steps[0] is an index with its key.
void evaluateAfterIndex(std::span<const Step> steps, const Value* member, Result& out,
                        StepsReport& report);
void evaluateAfterIndex(std::span<const Step> steps, const Value* member, Result& out,
                        StepsReport& report, StringRooms& rooms);

// Whether carrying out `step` on a map reads the map's entries rather than only its kind: a map
// function (tojson) or a caller's command that serves maps does. static, isnull, a command that
// maps do not serve (rejected in words that name the kind alone) and an index (which reads the
// one entry it looks up) do not.
[[nodiscard]] bool readsWholeMap(const Step& step) noexcept;

// The value of a static command: one number or quoted string as it stands, anything else joined
// into a string.
[[nodiscard]] Value staticValue(TokenList tokens);

// The rejection of a command that the kind of `value` does not serve, in that kind's words.
[[nodiscard]] Error rejection(TokenList tokens, const Value& value);

}  // namespace pipette::data
