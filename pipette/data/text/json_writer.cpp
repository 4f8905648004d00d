#include "pipette/data/text/json_writer.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "pipette/base/utf8.hpp"
#include "pipette/data/internal/result_limit.hpp"
#include "pipette/data/text/number_format.hpp"

namespace pipette::data {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, unsigned code) {
  const char escape[6] = {'\\',
                          'u',
                          kHex[(code >> 12) & 0xF],
                          kHex[(code >> 8) & 0xF],
                          kHex[(code >> 4) & 0xF],
                          kHex[code & 0xF]};
  out.append(escape, 6);
}

// The bytes that need no escape: printable ASCII other than " \ < > &, as a table, so that a run
// of them is found with one load per byte.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  for (unsigned b = 0x20; b < 0x80; ++b) {
    plain[b] = b != '"' && b != '\\' && b != '<' && b != '>' && b != '&';
  }
  return plain;
}();

constexpr bool isPlainByte(unsigned char b) noexcept {
  return kPlainBytes[b];
}

std::optional<Error> unsupportedFloat(double v) {
  if (std::isnan(v)) return Error{"json: unsupported value: NaN", ErrorCode::JsonUnsupported};
  if (std::isinf(v))
    return Error{v > 0 ? "json: unsupported value: +Inf" : "json: unsupported value: -Inf",
                 ErrorCode::JsonUnsupported};
  return std::nullopt;
}

// appendJSONString, unless the text would pass kMaxResultSize. Each byte takes at most six, so
// the exact size is counted only for a string that long.
std::optional<Error> appendString(std::string& out, std::string_view text) {
  if (out.size() > kResultSizeLimit - 2) return resultTooLarge();
  const std::size_t room = kResultSizeLimit - out.size();
  if (text.size() > (room - 2) / 6 && jsonStringSize(text) > room) return resultTooLarge();
  appendJSONString(out, text);
  return std::nullopt;
}

// Writes a value and everything inside it without recursion: each open list or map is a frame
// on a stack of its own, so that no depth of nesting can exhaust the call stack.
class ValueWriter {
 public:
  explicit ValueWriter(std::string& out) noexcept : out_(out) {}

  std::optional<Error> write(const Value& value) {
    if (auto error = begin(value)) return error;
    return finish();
  }

  std::optional<Error> writeMap(const Map& map) {
    if (auto error = beginMap(map)) return error;
    return finish();
  }

 private:
  // An open list or map and the position of its next item.
  struct Frame {
    const List* list;
    const Map* map;
    std::size_t next;
    Map::const_iterator member;
  };

  // Writes the frames' items until every container is closed.
  std::optional<Error> finish() {
    while (!stack_.empty()) {
      if (auto error = stack_.back().list ? continueList() : continueMap()) return error;
    }
    return std::nullopt;
  }

  std::optional<Error> continueList() {
    Frame& frame = stack_.back();
    if (frame.next == frame.list->size()) {
      out_.push_back(']');
      stack_.pop_back();
      return std::nullopt;
    }
    if (frame.next > 0) out_.push_back(',');
    // `frame` dies when begin() opens a container; nothing reads it after.
    return begin((*frame.list)[frame.next++]);
  }

  std::optional<Error> continueMap() {
    Frame& frame = stack_.back();
    if (frame.member == frame.map->end()) {
      out_.push_back('}');
      stack_.pop_back();
      return std::nullopt;
    }
    if (frame.member != frame.map->begin()) out_.push_back(',');
    const auto& [key, item] = *frame.member++;
    if (auto error = appendString(out_, key)) return error;
    out_.push_back(':');
    return begin(item);
  }

  // A list or map nested inside kMaxNestingDepth others is one level too many.
  [[nodiscard]] std::optional<Error> checkDepth() const {
    if (stack_.size() >= kMaxNestingDepth)
      return Error{"json: nesting too deep", ErrorCode::JsonUnsupported};
    return std::nullopt;
  }

  std::optional<Error> beginMap(const Map& map) {
    if (auto error = checkDepth()) return error;
    out_.push_back('{');
    stack_.push_back(Frame{nullptr, &map, 0, map.begin()});
    return std::nullopt;
  }

  // Writes a scalar or a list of strings whole, or opens a list or map.
  std::optional<Error> begin(const Value& v) {
    switch (v.kind()) {
      case Kind::Nil:
        out_.append("null");
        return std::nullopt;
      case Kind::Bool:
        out_.append(v.asBool() ? "true" : "false");
        return std::nullopt;
      case Kind::Float32:
        if (auto error = unsupportedFloat(v.asFloat32())) return error;
        appendFloat32(out_, v.asFloat32(), FloatLayout::kShortest);
        return std::nullopt;
      case Kind::Float64:
        if (auto error = unsupportedFloat(v.asDouble())) return error;
        appendFloat(out_, v.asDouble(), FloatLayout::kShortest);
        return std::nullopt;
      case Kind::String:
        return appendString(out_, v.asString());
      case Kind::List:
        if (auto error = checkDepth()) return error;
        out_.push_back('[');
        stack_.push_back(Frame{&v.asList(), nullptr, 0, {}});
        return std::nullopt;
      case Kind::Strings:
        return appendStrings(v.asStrings());
      case Kind::Map:
        return beginMap(v.asMap());
      case Kind::AnyMap:
        return Error{"json: unsupported type: pipette::data::AnyMap", ErrorCode::JsonUnsupported};
      case Kind::Other:
        return Error{"json: unsupported type: other", ErrorCode::JsonUnsupported};
      default:
        if (v.isSigned()) {
          appendInteger(out_, v.asInt64());
        } else {
          appendUnsigned(out_, v.asUint64());
        }
        return std::nullopt;
    }
  }

  std::optional<Error> appendStrings(const Strings& strings) {
    if (auto error = checkDepth()) return error;
    out_.push_back('[');
    bool first = true;
    for (const std::string& item : strings) {
      if (!first) out_.push_back(',');
      first = false;
      if (auto error = appendString(out_, item)) return error;
    }
    out_.push_back(']');
    return std::nullopt;
  }

  std::string& out_;
  std::vector<Frame> stack_;
};

}  // namespace

void appendJSONString(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size() + 2);
  out.push_back('"');
  std::size_t i = 0;
  while (i < text.size()) {
    // Copy the run of bytes that need no escape in one go.
    std::size_t run = i;
    while (run < text.size() && isPlainByte(static_cast<unsigned char>(text[run]))) ++run;
    out.append(text.data() + i, run - i);
    i = run;
    if (i >= text.size()) break;
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      switch (b) {
        case '"':
          out.append("\\\"");
          break;
        case '\\':
          out.append("\\\\");
          break;
        case '\n':
          out.append("\\n");
          break;
        case '\r':
          out.append("\\r");
          break;
        case '\t':
          out.append("\\t");
          break;
        default:
          appendUnicodeEscape(out, b);
          break;
      }
      ++i;
      continue;
    }
    const base::Utf8Char c = base::decodeUtf8(text, i);
    if (!c.valid) {
      out.append("\\ufffd");
    } else if (c.code == 0x2028 || c.code == 0x2029) {
      appendUnicodeEscape(out, c.code);
    } else {
      out.append(text.data() + i, c.size);
    }
    i += c.size;
  }
  out.push_back('"');
}

std::size_t jsonStringSize(std::string_view text) noexcept {
  std::size_t size = 2;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (isPlainByte(b)) {
        size += 1;
      } else if (b == '"' || b == '\\' || b == '\n' || b == '\r' || b == '\t') {
        size += 2;
      } else {
        size += 6;
      }
      ++i;
      continue;
    }
    const base::Utf8Char c = base::decodeUtf8(text, i);
    size += !c.valid || c.code == 0x2028 || c.code == 0x2029 ? 6 : c.size;
    i += c.size;
  }
  return size;
}

Result toJSON(const Value& value) {
  std::string out;
  if (auto error = ValueWriter(out).write(value)) return *error;
  if (out.size() > kResultSizeLimit) return resultTooLarge();
  return Value(std::move(out));
}

Result mapToJSON(const AnyMap& map) {
  Map stringMap;
  for (const auto& [key, item] : map) {
    if (!key.isString())
      return Error{"invalid key type for json conversion", ErrorCode::JsonUnsupported};
    stringMap.emplace_hint(stringMap.end(), std::string(key.asString()), item);
  }
  std::string out;
  if (auto error = ValueWriter(out).writeMap(stringMap)) return *error;
  if (out.size() > kResultSizeLimit) return resultTooLarge();
  return Value(std::move(out));
}

}  // namespace pipette::data
