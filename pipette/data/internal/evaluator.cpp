#include "pipette/data/internal/evaluator.hpp"

#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "pipette/data/internal/extra_command.hpp"
#include "pipette/data/internal/out_of_memory.hpp"
#include "pipette/data/internal/user_command.hpp"
#include "pipette/data/text/number_format.hpp"
#include "pipette/data/text/number_parse.hpp"
#include "pipette/data/text/quote.hpp"
#include "pipette/data/vocabulary.hpp"
#include "pipette/tokenizer/token.hpp"

namespace pipette::data {
namespace {

using tokenizer::Token;
using tokenizer::TokenFloat;
using tokenizer::TokenInteger;
using tokenizer::TokenString;

// The index text of an index command: its one argument, unescaped.
Result indexText(TokenList tokens) {
  if (tokens.size() != 2) return Error{"invalid index command", ErrorCode::InvalidArgument};
  return Value(tokens[1]->ValueUnescapedString());
}

Error indexNotFound(std::string_view index) {
  std::string message = "index not found: ";
  appendShown(message, index);
  return Error{std::move(message), ErrorCode::IndexNotFound};
}

// The position `index` names in a list of `size` elements, or an error when `index` is no
// decimal integer. `found` says whether the position lies inside the list; one outside is not
// found, like a nil element.
Result listPosition(std::string_view index, std::size_t size, bool& found) {
  Result parsed = parseInteger(index);
  if (!parsed.ok()) return parsed;
  const std::int64_t position = parsed.value().asInt64();
  found = position >= 0 && static_cast<std::uint64_t>(position) < size;
  return parsed;
}

// index: a map's value under the key, or a list's element at the position. A value found in a
// map or a list of values is borrowed, not copied.
std::optional<Error> applyIndex(const Step& step, CurrentValue& current,
                                std::vector<Error>& warnings) {
  Result computed;
  if (step.constant == nullptr) {
    computed = indexText(step.tokens);
    if (!computed.ok()) return *computed.error();
  }
  const std::string_view key = (step.constant ? *step.constant : computed.value()).asString();
  const Value& in = current.get();
  const Value* found = nullptr;
  if (in.isAnyMap()) {
    const AnyMap& map = in.asAnyMap();
    if (const auto it = map.find(key); it != map.end()) found = &it->second;
  } else if (in.isMap()) {
    const Map& map = in.asMap();
    if (const auto it = map.find(key); it != map.end()) found = &it->second;
  } else if (in.isStrings()) {
    const Strings& list = in.asStrings();
    bool inside = false;
    Result position = listPosition(key, list.size(), inside);
    if (!position.ok()) return *position.error();
    if (inside) {
      current.set(Value(list[static_cast<std::size_t>(position.value().asInt64())]));
      return std::nullopt;
    }
  } else if (in.isList()) {
    const List& list = in.asList();
    bool inside = false;
    Result position = listPosition(key, list.size(), inside);
    if (!position.ok()) return *position.error();
    if (inside) {
      const Value& element = list[static_cast<std::size_t>(position.value().asInt64())];
      if (!element.isNil()) found = &element;
    }
  } else {
    return Error{"invalid index command", ErrorCode::InvalidArgument};
  }
  if (found != nullptr) {
    current.borrow(*found);
  } else {
    warnings.push_back(indexNotFound(key));
    current.set(Value());
  }
  return std::nullopt;
}

// Hands a command to the function that its row names for the kind of `in`, with its arguments
// read.
[[gnu::always_inline]] inline Result runFunction(const KindFunctions& serve, CommandArguments args,
                                                 TokenList tokens, const Value& in) {
  switch (in.kind()) {
    case Kind::String:
      if (serve.string) return serve.string(args, in.asString());
      break;
    case Kind::Int:
    case Kind::Int8:
    case Kind::Int16:
    case Kind::Int32:
    case Kind::Int64:
    // An unsigned value above the int64 range wraps to a negative one (two's complement).
    case Kind::Uint:
    case Kind::Uint8:
    case Kind::Uint16:
    case Kind::Uint32:
    case Kind::Uint64:
      if (serve.integer) return serve.integer(args, in.asInt64());
      break;
    case Kind::Float32:
    case Kind::Float64:
      if (serve.floating) return serve.floating(args, in.asDouble());
      break;
    case Kind::Bool:
      if (serve.boolean) return serve.boolean(args, in.asBool());
      break;
    case Kind::Nil:
      if (serve.nil) return serve.nil(args);
      break;
    case Kind::Map:
      if (serve.map) {
        // The map commands serve maps with keys of any kind: the same entries, each key a
        // string.
        AnyMap converted;
        for (const auto& [key, value] : in.asMap()) {
          converted.emplace_hint(converted.end(), key, value);
        }
        return serve.map(args, converted);
      }
      break;
    case Kind::AnyMap:
      if (serve.map) return serve.map(args, in.asAnyMap());
      break;
    default:
      break;
  }
  return rejection(tokens, in);
}

// A built-in command's function on `in`: with the arguments the compiled pipe read, or read
// from the tokens for this call.
Result runBuiltin(const Step& step, const Value& in) {
  const KindFunctions& serve = step.builtin->serve;
  if (step.argumentsRead) return runFunction(serve, step.read, step.tokens, in);
  const TokenList args = arguments(step.tokens);
  // Most commands are written without arguments: nothing to read.
  if (args.empty()) return runFunction(serve, {}, step.tokens, in);
  const ArgumentReader read(args);
  return runFunction(serve, read.arguments(), step.tokens, in);
}

// A caller's command: its function on the kinds it serves, the kind's rejection on the others.
// Whatever the function throws ends the evaluation with an error naming the command, but for
// running out of memory, which is "out of memory" as everywhere, at this command. A length_error
// is the function's own fault (a size it asked for), not memory running out. What it threw is
// kept in `thrown` when that is not null.
Result runUserCommand(const UserCommand& command, TokenList tokens, const Value& in,
                      std::span<const Value> arguments, std::exception_ptr* thrown) {
  if (!command.kinds().contains(in.kind())) return rejection(tokens, in);
  const auto failed = [&command](std::string_view what) {
    std::string message(command.name());
    message += " failed";
    if (!what.empty()) {
      message += ": ";
      appendShown(message, what);
    }
    return Error{std::move(message), ErrorCode::CommandFailed};
  };
  try {
    Result result = command.function()(in, arguments);
    if (!result.ok() && result.message().empty()) return failed({});
    return result;
  } catch (const std::bad_alloc&) {
    if (thrown != nullptr) *thrown = std::current_exception();
    // The message fits the string's own buffer: reporting it allocates nothing.
    return outOfMemory();
  } catch (const std::exception& e) {
    if (thrown != nullptr) *thrown = std::current_exception();
    // A what() of the caller's own may give a null pointer, which says nothing.
    const char* const what = e.what();
    return failed(what != nullptr ? std::string_view(what) : std::string_view());
  } catch (...) {
    if (thrown != nullptr) *thrown = std::current_exception();
    return failed({});
  }
}

}  // namespace

void groupCommands(tokenizer::Stream& stream, GroupedCommands& out) {
  // At most as many tokens as the stream has, and one command more than that.
  const auto scanned = static_cast<std::size_t>(stream.Len());
  // The chain read along `next` from its head, as GoNext steps but without the cursor's stores
  // and checks at every token; the sentinel of an empty stream ends it at once.
  const Token* token = stream.Len() != 0 ? stream.Head() : nullptr;
  const auto [keptCount, rangeCount] = groupTokens(
      [&token]() -> const Token* {
        const Token* const at = token;
        if (at != nullptr) token = at->next;
        return at;
      },
      out.tokens.reserveMore(scanned), out.commands.reserveMore(scanned + 1));
  out.tokens.setSize(keptCount);
  out.commands.setSize(rangeCount);
}

namespace {

// The value of a static of no argument or of several: their texts joined.
[[gnu::noinline]] Value joinedStatic(TokenList args) {
  std::string joined;
  for (const Token* arg : args) joined.append(arg->ValueUnescaped().view());
  return Value(std::move(joined));
}

}  // namespace

Value staticValue(TokenList tokens) {
  const TokenList args = arguments(tokens);
  if (args.size() != 1) [[unlikely]] {
    return joinedStatic(args);
  }
  const Token& arg = *args[0];
  if (arg.key == TokenFloat) return Value::Float64(arg.ValueFloat());
  if (arg.key == TokenInteger) return Value::Int64(arg.ValueInt());
  if (arg.key == TokenString) return Value(arg.ValueUnescapedString());
  return Value(arg.ValueUnescaped().view());
}

Error rejection(TokenList tokens, const Value& value) {
  switch (value.kind()) {
    case Kind::String:
      return invalidCommand(tokens, "string", value.asString());
    case Kind::Float32:
    case Kind::Float64:
      return invalidCommand(tokens, "float", formatFloat(value.asDouble(), FloatLayout::kPlain));
    case Kind::Bool:
      return invalidCommand(tokens, "boolean", value.asBool() ? "true" : "false");
    case Kind::Nil:
      return invalidCommand(tokens, "nil");
    case Kind::Map:
    case Kind::AnyMap:
      return invalidCommand(tokens, "map");
    case Kind::List:
      return invalidListCommand(tokens);
    case Kind::Strings:
    case Kind::Other:
      return Error{"invalid type", ErrorCode::InvalidCommand};
    default:
      return invalidCommand(tokens, "integer", formatInteger(value.asInt64()));
  }
}

namespace {

// Carries out one command on `current`. Returns false, with the error in `failure`, when the
// command ends the evaluation; what a caller's command threw goes to `thrown` unless it is null.
inline bool applyCommand(const Step& step, CurrentValue& current, std::vector<Error>& warnings,
                         Result& failure, std::exception_ptr* thrown) {
  const TokenList tokens = step.tokens;
  const BuiltinCommand* const builtin = step.builtin;
  if (builtin != nullptr && builtin->role == CommandRole::Evaluator) {
    if (builtin->key == PipeCmdIndex) {
      std::optional<Error> error = applyIndex(step, current, warnings);
      if (!error) return true;
      failure = Result(std::move(*error));
      return false;
    }
    if (builtin->key == PipeCmdStatic) {
      // A compiled pipe's value of static outlives the evaluation: it is read in place.
      if (step.constant != nullptr) {
        current.borrow(*step.constant);
      } else {
        current.set(staticValue(tokens));
      }
    } else {
      current.set(Value(current.get().isNil()));
    }
    return true;
  }
  if (step.extra != nullptr && step.extra->borrow != nullptr &&
      step.extra->kinds.contains(current.get().kind())) {
    // A value found inside the current one is borrowed, as index borrows.
    const ExtraCall call{tokens[0]->ValueString(), current.get(), step.arguments, step.prepared,
                         warnings};
    if (const Value* found = step.extra->borrow(call)) {
      current.borrow(*found);
      return true;
    }
  }
  Result& result = current.produce([&]() -> Result {
    const Value& in = current.get();
    if (step.extra != nullptr) {
      if (step.extra->kinds.contains(in.kind())) {
        return step.extra->function(
            ExtraCall{tokens[0]->ValueString(), in, step.arguments, step.prepared, warnings});
      }
      if (builtin == nullptr) return rejection(tokens, in);
    }
    if (step.user != nullptr) {
      return runUserCommand(*step.user, tokens, in, step.arguments, thrown);
    }
    if (builtin == nullptr) return rejection(tokens, in);
    return runBuiltin(step, in);
  });
  if (result.ok()) return true;
  failure = std::move(result);
  return false;
}

// Any command of a scanned pipe but the two kinds the loop of evaluateGrouped runs in place: kept
// out of that loop, so that the code a pipe of static and string commands runs through lies
// together and the rest is not fetched beside it.
[[gnu::noinline]] bool applyScanned(TokenList tokens, const BuiltinCommand* builtin,
                                    CurrentValue& current, std::vector<Error>& warnings,
                                    Result& failure) {
  Step step;
  step.tokens = tokens;
  step.builtin = builtin;
  return applyCommand(step, current, warnings, failure, nullptr);
}

}  // namespace

Result evaluateGrouped(const GroupedCommands& grouped, const Value& dataset,
                       std::vector<Error>& warnings) {
  CurrentValue current(dataset);
  Result failure;
  for (const CommandRange& range : grouped.commands) {
    const TokenList tokens = grouped.tokensOf(range);
    const BuiltinCommand* const builtin = findBuiltinCommand(tokens[0]->key);
    if (builtin != nullptr && builtin->role == CommandRole::Functions && current.get().isString() &&
        builtin->serve.string) {
      // The usual command, a built-in function on a string, with its arguments read for this
      // call: what applyCommand would do, without its look at the other kinds of step.
      const StringCommand function = builtin->serve.string;
      const TokenList args = arguments(tokens);
      Result& result = args.empty() ? current.produce([&current, function] {
        return function({}, current.get().asString());
      })
                                    : current.produce([&current, function, args] {
                                        const ArgumentReader read(args);
                                        return function(read.arguments(), current.get().asString());
                                      });
      if (!result.ok()) [[unlikely]] {
        return std::move(result);
      }
      continue;
    }
    if (builtin != nullptr && builtin->key == PipeCmdStatic) {
      // The other usual one, a value to start from: what applyCommand does for it.
      current.set(staticValue(tokens));
      continue;
    }
    if (!applyScanned(tokens, builtin, current, warnings, failure)) return failure;
  }
  return std::move(current).take();
}

namespace {

// Whether `step` stands in for a missing value (an extra's default), so that the warnings of
// the lookup before it, which found nothing, are dropped.
bool replacesMissing(const Step& step) noexcept;

// The steps from `first` on, over `current`; the result into `out`. `previousWarnings` is where
// the warnings of the step before `first` begin (SIZE_MAX when it recorded none).
[[gnu::always_inline]] inline void runSteps(std::span<const Step> steps, std::size_t first,
                                            CurrentValue& current, Result& out, StepsReport& report,
                                            std::size_t previousWarnings = SIZE_MAX) {
  std::vector<Error>& warnings = report.warnings;
  for (std::size_t i = first; i < steps.size(); ++i) {
    const Step& step = steps[i];
    if (step.intoRoom != nullptr && current.isString()) {
      // The usual steps of a compiled pipe, as many as come in a row: built-in functions on a
      // string that record no warning, stand in for no missing value and write into the room
      // not in use. Each result is a string, so the next reads it without a look at its kind.
      std::string_view text = current.text();
      do {
        std::string& room = current.spareRoom();
        std::optional<Error> error = steps[i].intoRoom(steps[i].read, text, room);
        if (error) [[unlikely]] {
          out = Result(std::move(*error));
          report.failedStep = i;
          return;
        }
        current.keepRoom();
        text = room;
      } while (++i < steps.size() && steps[i].intoRoom != nullptr);
      --i;
      previousWarnings = SIZE_MAX;
      continue;
    }
    if (step.onString != nullptr && current.isString()) {
      // The same for a function that makes a Result of its own.
      Result& result =
          current.produce([&step, &current] { return step.onString(step.read, current.text()); });
      if (!result.ok()) {
        out = std::move(result);
        report.failedStep = i;
        return;
      }
      previousWarnings = SIZE_MAX;
      continue;
    }
    if (step.constant != nullptr && step.builtin->key == PipeCmdStatic) {
      // A compiled pipe's value of static outlives the evaluation: it is read in place.
      current.borrow(*step.constant);
      previousWarnings = SIZE_MAX;
      continue;
    }
    current.settle();
    const std::size_t before = warnings.size();
    if (previousWarnings != SIZE_MAX && current.get().isNil() && replacesMissing(steps[i])) {
      warnings.resize(previousWarnings);
      report.warningSteps.resize(previousWarnings);
    }
    if (!applyCommand(steps[i], current, warnings, out, &report.thrown)) {
      report.failedStep = i;
      return;
    }
    previousWarnings = SIZE_MAX;
    if (warnings.size() != before) {
      // One step for each warning: an extra (fields, format) may record several.
      report.warningSteps.resize(warnings.size(), static_cast<std::uint32_t>(i));
      previousWarnings = before;
    }
  }
  std::move(current).takeInto(out);
}

bool replacesMissing(const Step& step) noexcept {
  return step.extra != nullptr && step.extra->replacesMissing;
}

}  // namespace

bool readsWholeMap(const Step& step) noexcept {
  if (step.user != nullptr) {
    return step.user->kinds().contains(Kind::Map) || step.user->kinds().contains(Kind::AnyMap);
  }
  const BuiltinCommand* const builtin = step.builtin;
  return builtin != nullptr && builtin->role != CommandRole::Evaluator && builtin->serve.map.served;
}

void evaluateSteps(std::span<const Step> steps, const Value& dataset, Result& out,
                   StepsReport& report) {
  StringRooms rooms;
  CurrentValue current(dataset, &rooms);
  runSteps(steps, 0, current, out, report);
}

void evaluateSteps(std::span<const Step> steps, const Value& dataset, Result& out,
                   StepsReport& report, StringRooms& rooms) {
  CurrentValue current(dataset, &rooms);
  runSteps(steps, 0, current, out, report);
}

namespace {

[[gnu::always_inline]] inline void runAfterIndex(std::span<const Step> steps, const Value* member,
                                                 Result& out, StepsReport& report,
                                                 StringRooms& rooms) {
  static const Value* const nil = new Value();
  std::size_t lookupWarnings = SIZE_MAX;
  if (member == nullptr) {
    lookupWarnings = report.warnings.size();
    report.warnings.push_back(indexNotFound(steps[0].constant->asString()));
    report.warningSteps.push_back(0);
  }
  CurrentValue current(member != nullptr ? *member : *nil, &rooms);
  runSteps(steps, 1, current, out, report, lookupWarnings);
}

}  // namespace

void evaluateAfterIndex(std::span<const Step> steps, const Value* member, Result& out,
                        StepsReport& report) {
  StringRooms rooms;
  runAfterIndex(steps, member, out, report, rooms);
}

void evaluateAfterIndex(std::span<const Step> steps, const Value* member, Result& out,
                        StepsReport& report, StringRooms& rooms) {
  runAfterIndex(steps, member, out, report, rooms);
}

}  // namespace pipette::data
