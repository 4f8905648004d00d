/*
 * Builds the compact JSON text of a value by appending to a single string. appendValue picks the
 * form by kind and hands a Map to appendMap, which calls back for each member one level deeper. An
 * error passes up through the optional results, and the entry points then drop the partial text.
 * toJSON starts from any value, whereas mapToJSON first rebuilds an AnyMap as a Map with string
 * keys.
 */
#include "pipette/data/json_writer.hpp"

#include <cmath>
#include <optional>

#include "pipette/data/limits.hpp"
#include "pipette/data/number_format.hpp"
#include "pipette/tokenizer/utf8.hpp"

namespace pipette::data {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, unsigned code) {
  const char escape[6] = {'\\', 'u', kHex[(code >> 12) & 0xF], kHex[(code >> 8) & 0xF],
                          kHex[(code >> 4) & 0xF], kHex[code & 0xF]};
  out.append(escape, 6);
}

// The bytes that need no escape: printable ASCII other than " \ < > &.
constexpr bool isPlainByte(unsigned char b) noexcept {
  return b >= 0x20 && b < 0x80 && b != '"' && b != '\\' && b != '<' && b != '>' && b != '&';
}

// Runs before a float is formatted, as JSON has no number for these values.
std::optional<Error> unsupportedFloat(double v) {
  if (std::isnan(v)) return Error{"json: unsupported value: NaN"};
  if (std::isinf(v)) return Error{v > 0 ? "json: unsupported value: +Inf" : "json: unsupported value: -Inf"};
  return std::nullopt;
}

std::optional<Error> appendValue(std::string& out, const Value& v, std::size_t depth);

std::optional<Error> appendMap(std::string& out, const Map& map, std::size_t depth) {
  out.push_back('{');
  bool first = true;
  for (const auto& [key, item] : map) {
    if (!first) out.push_back(',');
    first = false;
    appendJSONString(out, key);
    out.push_back(':');
    if (auto error = appendValue(out, item, depth + 1)) return error;
  }
  out.push_back('}');
  return std::nullopt;
}

std::optional<Error> appendValue(std::string& out, const Value& v, std::size_t depth) {
  // The outermost value has depth 0, so a value inside 1000 containers is still written and one
  // inside 1001 fails. Testing on entry also bounds the recursion.
  if (depth > kMaxNestingDepth) return Error{"json: nesting too deep"};
  switch (v.kind()) {
    case Kind::Nil:
      out.append("null");
      return std::nullopt;
    case Kind::Bool:
      out.append(v.asBool() ? "true" : "false");
      return std::nullopt;
    case Kind::Float32:
      if (auto error = unsupportedFloat(v.asFloat32())) return error;
      // Formatted at its own precision: 0.1f widened to a double would come out as
      // 0.10000000149011612.
      appendFloat32(out, v.asFloat32(), FloatLayout::kShortest);
      return std::nullopt;
    case Kind::Float64:
      if (auto error = unsupportedFloat(v.asDouble())) return error;
      appendFloat(out, v.asDouble(), FloatLayout::kShortest);
      return std::nullopt;
    case Kind::String:
      appendJSONString(out, v.asString());
      return std::nullopt;
    case Kind::List: {
      out.push_back('[');
      bool first = true;
      for (const Value& item : v.asList()) {
        if (!first) out.push_back(',');
        first = false;
        if (auto error = appendValue(out, item, depth + 1)) return error;
      }
      out.push_back(']');
      return std::nullopt;
    }
    case Kind::Strings: {
      out.push_back('[');
      bool first = true;
      for (const std::string& item : v.asStrings()) {
        if (!first) out.push_back(',');
        first = false;
        appendJSONString(out, item);
      }
      out.push_back(']');
      return std::nullopt;
    }
    case Kind::Map:
      return appendMap(out, v.asMap(), depth);
    case Kind::AnyMap:
      return Error{"json: unsupported type: pipette::data::AnyMap"};
    case Kind::Other:
      return Error{"json: unsupported type: other"};
    // The remaining kinds are written as integers. Unsigned ones have their own accessor, so that
    // a value above the int64 maximum does not turn negative.
    default:
      if (v.isSigned()) {
        appendInteger(out, v.asInt64());
      } else {
        appendUnsigned(out, v.asUint64());
      }
      return std::nullopt;
  }
}

}  // namespace

void appendJSONString(std::string& out, std::string_view text) {
  // Room for the text and its two quotes; escapes may still make the string grow.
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
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default: appendUnicodeEscape(out, b); break;
      }
      ++i;
      continue;
    }
    const tokenizer::Utf8Char c = tokenizer::decodeUtf8(text, i);
    if (!c.valid) {
      // Each invalid byte gets an escape of its own, so the output is valid UTF-8 whatever the
      // input holds.
      out.append("\\ufffd");
    } else if (c.code == 0x2028 || c.code == 0x2029) {
      // JSON allows these two separators unescaped, but JavaScript before ES2019 ended a line at
      // them, even inside a string literal.
      appendUnicodeEscape(out, c.code);
    } else {
      out.append(text.data() + i, c.size);
    }
    i += c.size;
  }
  out.push_back('"');
}

Result toJSON(const Value& value) {
  std::string out;
  if (auto error = appendValue(out, value, 0)) return *error;
  return Value(std::move(out));
}

Result mapToJSON(const AnyMap& map) {
  Map stringMap;
  for (const auto& [key, item] : map) {
    // A single key of another kind fails the whole map, before any text is written.
    if (!key.isString()) return Error{"invalid key type for json conversion"};
    // The hint saves the search when keys arrive in ascending order; with another order the map
    // still sorts them correctly.
    stringMap.emplace_hint(stringMap.end(), std::string(key.asString()), item);
  }
  std::string out;
  // Starts at depth 0, as toJSON does, so members count as depth 1 on either path.
  if (auto error = appendMap(out, stringMap, 0)) return *error;
  return Value(std::move(out));
}

}  // namespace pipette::data
