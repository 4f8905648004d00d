// The fast record reader: simdjson's DOM parser checks and indexes the whole text, and the values
// a caller asks for are built from its tape without recursion. Whatever the parser refuses goes
// to the dataset reader, so that errors keep their exact words; the parser refuses everything
// that reader refuses, and more (see json_records.hpp).
#include "pipette/data/text/json_records.hpp"

#include <simdjson.h>

#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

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
      return Value(std::string(element.get_string().value_unsafe()));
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

// The value of `element`: nested objects as Maps, arrays as Lists, built with a stack of frames.
Value valueOf(const dom::element& element) {
  if (!isContainer(element)) return scalarOf(element);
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

}  // namespace

struct RecordReader::Parser {
  // Room for short records at first; the parser grows it, up to kFastRecordSize, for longer ones.
  static constexpr std::size_t kFirstCapacity = 4096;
  dom::parser parser{kFastRecordSize};
  bool allocated = false;

  // The record's top-level object, or null when the text is for the dataset reader.
  const dom::element* parse(std::string_view text, bool padded, dom::element& out) {
    if (text.size() > kFastRecordSize) return nullptr;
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
};

RecordReader::RecordReader() noexcept = default;
RecordReader::~RecordReader() = default;

bool RecordReader::ready() {
  if (parser_ == nullptr) {
    prepareImplementation();
    parser_ = std::make_unique<Parser>();
  }
  return true;
}

Result RecordReader::Read(std::string_view text, bool padded) {
  try {
    dom::element doc;
    if (!ready() || parser_->parse(text, padded, doc) == nullptr) return parseJSONDataset(text);
    AnyMap record;
    const dom::object object = doc.get_object().value_unsafe();
    for (const dom::key_value_pair member : object) {
      record.insert_or_assign(Value(std::string(member.key)), valueOf(member.value));
    }
    return Value(std::move(record));
  } catch (const std::bad_alloc&) {
    return Error{"out of memory"};
  }
}

Result RecordReader::Member(std::string_view text, std::string_view key, bool& found, bool padded) {
  found = false;
  try {
    dom::element doc;
    if (!ready() || parser_->parse(text, padded, doc) == nullptr) {
      Result record = parseJSONDataset(text);
      if (!record.ok()) return record;
      const AnyMap& members = record.value().asAnyMap();
      const auto it = members.find(key);
      if (it == members.end()) return Value();
      found = true;
      return it->second;
    }
    // The later of two members with the key is the one the dataset holds.
    dom::element member;
    const dom::object object = doc.get_object().value_unsafe();
    for (const dom::key_value_pair pair : object) {
      if (pair.key == key) {
        member = pair.value;
        found = true;
      }
    }
    if (!found) return Value();
    return valueOf(member);
  } catch (const std::bad_alloc&) {
    found = false;
    return Error{"out of memory"};
  }
}

}  // namespace pipette::data
