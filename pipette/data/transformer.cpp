#include "pipette/data/transformer.hpp"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "pipette/data/handlers.hpp"
#include "pipette/data/number_parse.hpp"
#include "pipette/data/vocabulary.hpp"
#include "pipette/tokenizer/inline_buffer.hpp"
#include "pipette/tokenizer/stream.hpp"
#include "pipette/tokenizer/tokenizer.hpp"

namespace pipette::data {
namespace {

using tokenizer::Token;
using tokenizer::TokenFloat;
using tokenizer::TokenInteger;
using tokenizer::TokenString;

// One command of the pipe: a range of the evaluation's token array.
struct CommandRange {
  std::uint32_t begin;
  std::uint32_t end;
};

// static: one number or quoted string as it stands, anything else joined into a string.
Value handleStaticCommand(TokenList tokens) {
  const TokenList args = arguments(tokens);
  if (args.size() == 1) {
    const Token& arg = *args[0];
    if (arg.key == TokenFloat) return Value::Float64(arg.ValueFloat());
    if (arg.key == TokenInteger) return Value::Int64(arg.ValueInt());
    if (arg.key == TokenString) return Value(arg.ValueUnescapedString());
    return Value(arg.ValueUnescaped().view());
  }
  std::string joined;
  for (const Token* arg : args) joined.append(arg->ValueUnescaped().view());
  return Value(std::move(joined));
}

// The index text of an index command: its one argument, unescaped.
Result handleIndexCommand(TokenList tokens) {
  if (tokens.size() != 2) return Error{"invalid index command"};
  return Value(tokens[1]->ValueUnescapedString());
}

Error indexNotFound(std::string_view index) {
  return Error{"index not found: " + std::string(index)};
}

// The position of a list element. A position outside the list is not found, like a nil element.
template <class Container>
Result listPosition(std::string_view index, const Container& list, bool& found) {
  Result parsed = parseInteger(index);
  if (!parsed.ok()) return parsed;
  const std::int64_t position = parsed.value().asInt64();
  found = position >= 0 && static_cast<std::uint64_t>(position) < list.size();
  return parsed;
}

// Hands a command to the handler for the kind of `current`.
Result dispatch(TokenList tokens, const Value& current) {
  switch (current.kind()) {
    case Kind::String:
      return handleStrings(tokens, current.asString());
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
      return handleInteger(tokens, current.asInt64());
    case Kind::Float32:
    case Kind::Float64:
      return handleFloat(tokens, current.asDouble());
    case Kind::Bool:
      return handleBoolean(tokens, current.asBool());
    case Kind::Map: {
      // The map handler serves maps with keys of any kind: the same entries, each key a string.
      AnyMap converted;
      for (const auto& [key, value] : current.asMap()) converted.emplace_hint(converted.end(), key, value);
      return handleMap(tokens, converted);
    }
    case Kind::AnyMap:
      return handleMap(tokens, current.asAnyMap());
    case Kind::List:
      return handleArray(tokens, current.asList());
    case Kind::Nil:
      return handleNil(tokens);
    default:
      return Error{"invalid type"};
  }
}

}  // namespace

// A null dataset makes the value's own empty map, which is never destroyed: a Transformer made
// in a destructor that runs at exit has it still.
Transformer::Transformer(std::shared_ptr<const AnyMap> dataset) : dataset_(std::move(dataset)) {}

Transformer NewTransformer() { return Transformer(nullptr); }

Transformer NewTransformer(std::shared_ptr<const AnyMap> dataset) {
  return Transformer(std::move(dataset));
}

Transformer NewTransformer(AnyMap dataset) {
  return Transformer(std::make_shared<const AnyMap>(std::move(dataset)));
}

Result Transformer::Transform(std::string_view pipe) {
  try {
    return tokenize(pipe);
  } catch (const std::bad_alloc&) {
    return Error{"out of memory"};
  } catch (const std::length_error&) {
    return Error{"out of memory"};
  }
}

Result Transformer::tokenize(std::string_view pipe) {
  // The configuration outlives the stream: the stream gives its tokens back to its pool when it
  // closes, on every way out of this function.
  const auto parser = initTokenizer();
  tokenizer::Stream stream = parser->ParseString(pipe);

  // Group the tokens into commands: `|` ends one (even an empty one), `:` is dropped. There
  // are at most as many tokens as the stream has, and one command more than that.
  const auto scanned = static_cast<std::size_t>(stream.Len());
  tokenizer::InlineBuffer<const Token*, 32> tokens;
  const Token** const kept = tokens.reserveMore(scanned);
  tokenizer::InlineBuffer<CommandRange, 16> commands;
  CommandRange* const ranges = commands.reserveMore(scanned + 1);
  std::uint32_t keptCount = 0;
  std::uint32_t rangeCount = 0;
  std::uint32_t begin = 0;
  while (stream.IsValid()) {
    const Token* token = stream.Current();
    stream.GoNext();
    if (token->key == PipeSymbol) {
      ranges[rangeCount++] = CommandRange{begin, keptCount};
      begin = keptCount;
    } else if (token->key != PipeCmdDelimiter) {
      kept[keptCount++] = token;
    }
  }
  if (keptCount > begin) ranges[rangeCount++] = CommandRange{begin, keptCount};
  tokens.setSize(keptCount);
  commands.setSize(rangeCount);

  // The current value: the dataset itself until a command yields one of its own (so that no
  // copy of the dataset is made for nothing), then `current`.
  Value current;
  const Value* in = &dataset_;
  for (const CommandRange& range : commands) {
    if (range.begin == range.end) continue;
    const TokenList command(tokens.data() + range.begin, range.end - range.begin);
    const Token& word = *command[0];
    if (word.key == PipeReflectionIsNil) {
      current = Value(in->isNil());
    } else if (word.key == PipeCmdStatic) {
      current = handleStaticCommand(command);
    } else if (word.key == PipeCmdIndex) {
      Result index = handleIndexCommand(command);
      if (!index.ok()) return index;
      const std::string_view key = index.value().asString();
      Value next;
      bool found = false;
      if (in->isAnyMap() || in->isMap()) {
        if (in->isAnyMap()) {
          const AnyMap& map = in->asAnyMap();
          if (const auto it = map.find(key); it != map.end()) {
            found = true;
            next = it->second;
          }
        } else {
          const Map& map = in->asMap();
          if (const auto it = map.find(key); it != map.end()) {
            found = true;
            next = it->second;
          }
        }
      } else if (in->isStrings()) {
        const Strings& list = in->asStrings();
        Result position = listPosition(key, list, found);
        if (!position.ok()) return position;
        if (found) next = Value(list[static_cast<std::size_t>(position.value().asInt64())]);
      } else if (in->isList()) {
        const List& list = in->asList();
        Result position = listPosition(key, list, found);
        if (!position.ok()) return position;
        if (found) next = list[static_cast<std::size_t>(position.value().asInt64())];
        found = found && !next.isNil();
      } else {
        return Error{"invalid index command"};
      }
      if (!found) errors_.push_back(indexNotFound(key));
      current = std::move(next);
    } else {
      // A string, the usual current value, goes to its handler without the switch on kinds.
      Result step =
          in->isString() ? handleStrings(command, in->asString()) : dispatch(command, *in);
      if (!step.ok()) return step;
      current = std::move(step).value();
    }
    in = &current;
  }
  if (in == &dataset_) return dataset_;
  return current;
}

}  // namespace pipette::data
