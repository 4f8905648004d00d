// The fast record reader: simdjson's DOM parser checks and indexes the whole text, and the values
// a caller asks for are built from its tape without recursion. Whatever the parser refuses goes
// to the dataset reader, so that errors keep their exact words; the parser refuses everything
// that reader refuses, and more (see json_records.hpp).
#include "pipette/data/record_reader.hpp"

#include "pipette/data/text/json_records.hpp"

#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "pipette/data/internal/unexpected_failure.hpp"
#include "pipette/data/text/json_memory.hpp"
#include "pipette/data/text/json_reader.hpp"

namespace pipette::data {
namespace {

namespace dom = simdjson::dom;

// Nesting one level short of the dataset reader's limit: a text the parser takes is then one
// the dataset reader takes too, whatever either counts as the first level.
constexpr std::size_t kFastDepth = kMaxNestingDepth - 1;

static_assert(kRecordPadding >= simdjson::SIMDJSON_PADDING);

// The parser picks its implementation for this processor when the first parser is set up, on
// the first record read (not while the program starts, where running out of memory would end a
// program before its main could handle it, one that reads no record included). The library's
// record of the implementation in use is made here first, where its bad_alloc can be caught;
// what the choice allocates after that (a few short names) happens where no exception can pass.
void prepareImplementation() {
  (void)simdjson::get_active_implementation();
}

// What a record holds, counted by a walk of the parsed text, for an upper bound of the memory
// the dataset reader would count for it.
struct Tally {
  std::size_t elements = 0;    // of arrays
  std::size_t containers = 0;  // arrays and objects
  std::size_t members = 0;     // of objects
  std::size_t strings = 0;     // strings and keys
  std::size_t stringBytes = 0;

  void addString(std::size_t length) noexcept {
    ++strings;
    stringBytes += length;
  }
};

// At least what the dataset reader counts at its peak (json_memory.hpp) for a text of `length`
// bytes, `controls` of them control characters, that holds what `tally` counts. Each part is
// bounded on its own and the parts are added, as though everything were held at once:
//   - an element of an array: its Value in its list, and among the pending values of the open
//     arrays, whose blocks (those in use, and one spare) hold at most four times the values
//     pending and 192 more, with a rounding for each block;
//   - each list's buffer rounded, each container's shared block;
//   - a member: its tree node; a string or key: a buffer of at most twice its length and 64
//     bytes (the parser's token buffer grows by doubling, and the string takes it over);
//   - the parser's copies of its longest segment, which is at most the whole text.
std::size_t memoryBound(std::size_t length, std::size_t controls, const Tally& tally) noexcept {
  constexpr std::size_t kElement = 5 * sizeof(Value) + 8;
  constexpr std::size_t kPendingFixed = 192 * sizeof(Value) + 32 * 16;
  constexpr std::size_t kContainer =
      32 +
      std::max({json::kSharedBlock<List>, json::kSharedBlock<Map>, json::kSharedBlock<AnyMap>});
  constexpr std::size_t kMember = std::max(json::kMapNode, json::kAnyMapNode);
  constexpr std::size_t kString = 64;
  return json::segmentCost(length, controls, false) + kPendingFixed + kElement * tally.elements +
         kContainer * tally.containers + kMember * tally.members + kString * tally.strings +
         2 * tally.stringBytes;
}

// The control characters of a text: in a valid JSON text, its white space other than spaces.
std::size_t controlsIn(std::string_view text) noexcept {
  std::size_t count = 0;
  for (const char c : text) count += static_cast<unsigned char>(c) < 0x20 ? 1 : 0;
  return count;
}

// Whether a text of `length` bytes might be one the fast path takes under `limit`: not when the
// bound is passed whatever the text holds.
bool mayTakeFast(std::size_t length, std::size_t limit) noexcept {
  return length <= limit / 64 || memoryBound(length, 0, Tally{}) <= limit;
}

// Whether what the fast path makes of `text`, which holds what `tally` counts, is what the
// dataset reader makes of it under `limit`: surely so when the text is short (see
// kFastRecordSize), or when the bound of what the dataset reader would count stays within it.
bool tookExactly(std::string_view text, const Tally& tally, std::size_t limit) noexcept {
  return text.size() <= limit / 64 || memoryBound(text.size(), controlsIn(text), tally) <= limit;
}

// The value of a scalar element, as the dataset reader makes it.
Value scalarOf(const dom::element& element) {
  switch (element.type()) {
    case dom::element_type::INT64:
      return Value::Int64(element.get_int64().value_unsafe());
    case dom::element_type::UINT64:
      // Beyond int64 the dataset reader keeps the nearest double, as a conversion gives it.
      return Value(static_cast<double>(element.get_uint64().value_unsafe()));
    case dom::element_type::DOUBLE:
      return Value(element.get_double().value_unsafe());
    case dom::element_type::STRING:
      // Built from the parser's bytes in one copy.
      return Value(element.get_string().value_unsafe());
    case dom::element_type::BOOL:
      return Value(element.get_bool().value_unsafe());
    default:
      return Value();
  }
}

// One array or object being built: the parser's range of its elements and what has been made of
// them so far.
struct Frame {
  bool isObject = false;
  dom::array::iterator arrayAt{};
  dom::array::iterator arrayEnd{};
  dom::object::iterator objectAt{};
  dom::object::iterator objectEnd{};
  List items;
  Map members;
  std::string key;  // the member whose value is being built
};

Frame frameOf(const dom::element& element) {
  Frame frame;
  frame.isObject = element.type() == dom::element_type::OBJECT;
  if (frame.isObject) {
    const dom::object object = element.get_object().value_unsafe();
    frame.objectAt = object.begin();
    frame.objectEnd = object.end();
  } else {
    const dom::array array = element.get_array().value_unsafe();
    frame.arrayAt = array.begin();
    frame.arrayEnd = array.end();
  }
  return frame;
}

bool isContainer(const dom::element& element) {
  return element.type() == dom::element_type::OBJECT || element.type() == dom::element_type::ARRAY;
}

// Adds a finished value to the frame it belongs to. The later of two members with one key wins.
void addTo(Frame& frame, Value value) {
  if (frame.isObject) {
    frame.members.insert_or_assign(std::move(frame.key), std::move(value));
  } else {
    frame.items.push_back(std::move(value));
  }
}

// The value of an array or object: nested objects as Maps, arrays as Lists, built with a stack of
// frames. Apart from valueOf, so that a scalar (most members) is not made in its frame.
[[gnu::noinline]] Value containerValueOf(const dom::element& element) {
  std::vector<Frame> stack;
  stack.push_back(frameOf(element));
  for (;;) {
    Frame& top = stack.back();
    dom::element next;
    bool more = false;
    if (top.isObject && top.objectAt != top.objectEnd) {
      top.key = std::string(top.objectAt.key());
      next = top.objectAt.value();
      ++top.objectAt;
      more = true;
    } else if (!top.isObject && top.arrayAt != top.arrayEnd) {
      next = *top.arrayAt;
      ++top.arrayAt;
      more = true;
    }
    if (more) {
      if (isContainer(next)) {
        stack.push_back(frameOf(next));
      } else {
        addTo(top, scalarOf(next));
      }
      continue;
    }
    Value done = top.isObject ? Value(std::move(top.members)) : Value(std::move(top.items));
    stack.pop_back();
    if (stack.empty()) return done;
    addTo(stack.back(), std::move(done));
  }
}

// The value of `element`, as the dataset reader makes it.
inline Value valueOf(const dom::element& element) {
  return isContainer(element) ? containerValueOf(element) : scalarOf(element);
}

// The value of `element` as a result, made in place: a string, the usual member, is copied from
// the parser's bytes once and moved once.
inline Result resultOf(const dom::element& element) {
  if (element.type() == dom::element_type::STRING) {
    return std::string(element.get_string().value_unsafe());
  }
  return valueOf(element);
}

// Counts what `element` holds as valueOf counts it, without building it.
void tallyOf(const dom::element& element, Tally& tally) {
  if (!isContainer(element)) {
    if (element.type() == dom::element_type::STRING) {
      tally.addString(element.get_string().value_unsafe().size());
    }
    return;
  }
  std::vector<Frame> stack;
  stack.push_back(frameOf(element));
  ++tally.containers;
  while (!stack.empty()) {
    Frame& top = stack.back();
    dom::element next;
    if (top.isObject && top.objectAt != top.objectEnd) {
      ++tally.members;
      tally.addString(top.objectAt.key().size());
      next = top.objectAt.value();
      ++top.objectAt;
    } else if (!top.isObject && top.arrayAt != top.arrayEnd) {
      ++tally.elements;
      next = *top.arrayAt;
      ++top.arrayAt;
    } else {
      stack.pop_back();
      continue;
    }
    if (isContainer(next)) {
      stack.push_back(frameOf(next));
      ++tally.containers;
    } else if (next.type() == dom::element_type::STRING) {
      tally.addString(next.get_string().value_unsafe().size());
    }
  }
}

// Counts the record's top-level object and its members as Read counts them.
Tally tallyOfRecord(const dom::object& object) {
  Tally tally;
  ++tally.containers;
  for (const dom::key_value_pair member : object) {
    ++tally.members;
    tally.addString(member.key.size());
    tallyOf(member.value, tally);
  }
  return tally;
}

}  // namespace

struct RecordReader::Parser {
  // Room for short records at first; the parser grows it for longer ones.
  static constexpr std::size_t kFirstCapacity = 4096;
  dom::parser parser{kResultSizeLimit};
  bool allocated = false;

  // The record's top-level object, or null when the text is for the dataset reader.
  [[gnu::always_inline]] const dom::element* parse(std::string_view text, bool padded,
                                                   dom::element& out) {
    // A short record after a long one: the buffers the long one grew (and the parser's copy of an
    // unpadded text) are given back, by a parser made anew.
    if (text.size() <= kKeptRecordCapacity) release();
    if (!allocated) {
      if (parser.allocate(kFirstCapacity, kFastDepth) != simdjson::SUCCESS) return nullptr;
      allocated = true;
    }
    if (parser.parse(text.data(), text.size(), !padded).get(out) != simdjson::SUCCESS) {
      return nullptr;
    }
    if (out.type() != dom::element_type::OBJECT) return nullptr;
    return &out;
  }

  // The record's top-level object when the fast path takes the text, else null. A long record is
  // counted first, without building it: when the dataset reader might refuse it as too large
  // under `limit`, its count decides. A text handed on so leaves no large buffers behind. Inline
  // in both readers, a record's path runs through as few calls as the parse allows; what only a
  // long record needs is apart.
  [[gnu::always_inline]] const dom::object* fastObject(std::string_view text, bool padded,
                                                       std::size_t limit, dom::object& object) {
    // An empty text is no object; the parser would take its pointer, null in an empty view.
    if (text.empty()) return nullptr;
    if (text.size() > limit / 64) return longObject(text, padded, limit, object);
    dom::element doc;
    if (parse(text, padded, doc) == nullptr) {
      release();
      return nullptr;
    }
    object = doc.get_object().value_unsafe();
    return &object;
  }

  // fastObject for a text longer than a 64th of `limit`.
  [[gnu::noinline]] const dom::object* longObject(std::string_view text, bool padded,
                                                  std::size_t limit, dom::object& object) {
    dom::element doc;
    if (mayTakeFast(text.size(), limit) && parse(text, padded, doc) != nullptr) {
      object = doc.get_object().value_unsafe();
      if (tookExactly(text, tallyOfRecord(object), limit)) return &object;
    }
    release();
    return nullptr;
  }

  // Gives back the buffers a long record grew, before the dataset reader takes its own memory.
  void release() noexcept {
    if (parser.capacity() <= kKeptRecordCapacity) return;
    parser = dom::parser{kResultSizeLimit};
    allocated = false;
  }
};

RecordReader::RecordReader() noexcept : memoryLimit_(kResultSizeLimit) {}
RecordReader::RecordReader(std::size_t memoryLimit) noexcept : memoryLimit_(memoryLimit) {}
RecordReader::RecordReader(RecordReader&&) noexcept = default;
RecordReader& RecordReader::operator=(RecordReader&&) noexcept = default;
RecordReader::~RecordReader() = default;

bool RecordReader::ready() {
  if (parser_ == nullptr) {
    prepareImplementation();
    parser_ = std::make_unique<Parser>();
  }
  return true;
}

// Running out of memory on the fast path hands the text to the dataset reader, once the
// parser's buffers are given back: that reader counts what it takes, and may still find room (it
// says "out of memory" itself otherwise).

Result RecordReader::Read(std::string_view text, bool padded) noexcept {
  try {
    dom::object object;
    if (ready() && parser_->fastObject(text, padded, memoryLimit_, object) != nullptr) {
      AnyMap record;
      for (const dom::key_value_pair member : object) {
        record.insert_or_assign(Value(member.key), valueOf(member.value));
      }
      return Value(std::move(record));
    }
  } catch (...) {  // out of memory, or anything else: the dataset reader has its own rules
    if (parser_ != nullptr) parser_->release();
  }
  return parseJSONDataset(text, memoryLimit_);
}

Result RecordReader::Member(std::string_view text, std::string_view key, bool& found,
                            bool padded) noexcept {
  found = false;
  try {
    dom::object object;
    if (ready() && parser_->fastObject(text, padded, memoryLimit_, object) != nullptr) {
      // The later of two members with the key is the one the dataset holds. The keys are
      // compared where the parser keeps them, by their lengths first.
      const dom::object::iterator end = object.end();
      dom::object::iterator member = end;
      for (dom::object::iterator at = object.begin(); at != end; ++at) {
        if (at.key_equals(key)) member = at;
      }
      if (member == end) return Value();
      found = true;  // and false again should the value not be made
      return resultOf(member.value());
    }
  } catch (...) {  // out of memory, or anything else: the dataset reader has its own rules
    found = false;
    if (parser_ != nullptr) parser_->release();
  }
  Result record = parseJSONDataset(text, memoryLimit_);
  if (!record.ok()) return record;
  const AnyMap& members = record.value().asAnyMap();
  const auto it = members.find(key);
  if (it == members.end()) return Value();
  try {
    Value value = it->second;
    found = true;
    return value;
  } catch (...) {
    return unexpectedFailure();
  }
}

}  // namespace pipette::data
