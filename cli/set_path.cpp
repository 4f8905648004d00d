/*
 * Splits a member path into parts that each carry a decoded name, its JSON text and the offset
 * where it ends, so that a prefix is cut from the original text without parsing again. MemberPath
 * judges validity and decodes; the loops here only find boundaries. Both follow one rule: a double
 * quote toggles the quoted state, and a backslash inside quotes skips the next byte.
 */
#include "cli/set_path.hpp"

#include <algorithm>

#include "pipette/data/internal/member_path.hpp"
#include "pipette/data/text/json_key.hpp"
#include "pipette/data/text/json_writer.hpp"
#include "pipette/data/text/quote.hpp"

namespace pipette::cli {

// The view points into `text`, so it lasts only while this path is unchanged.
std::string_view SetPath::prefix(std::size_t count) const {
  if (count == 0) return {};
  return std::string_view(text).substr(0, parts[std::min(count, parts.size()) - 1].end);
}

bool SetPath::within(const SetPath& other) const noexcept {
  if (other.parts.size() > parts.size()) return false;
  for (std::size_t i = 0; i < other.parts.size(); ++i) {
    if (parts[i].name != other.parts[i].name) return false;
  }
  return true;
}

std::size_t setPathEnd(std::string_view argument) noexcept {
  std::size_t equals = 0;
  for (bool quoted = false; equals < argument.size() && (quoted || argument[equals] != '=');
       ++equals) {
    if (argument[equals] == '\\' && quoted) {
      ++equals;
    } else if (argument[equals] == '"') {
      quoted = !quoted;
    }
  }
  // A backslash ending an unclosed quoted part carries the index too far: `"a\` has 3 bytes but
  // leaves 4, cut back to 3 here.
  return std::min(equals, argument.size());
}

bool parseSetPath(std::string_view text, SetPath& path, std::string& error) {
  const data::MemberPath read(text);
  if (!read.ok()) {
    error = data::quote(text) + " is no path: " + read.fault() + " at byte " +
            std::to_string(read.faultOffset() + 1);
    return false;
  }
  if (read.parts().size() > kMaxSetPathParts) {
    error = data::quote(text.substr(0, 40)) + "... is no path: it has more than " +
            std::to_string(kMaxSetPathParts) + " parts";
    return false;
  }
  path.text = std::string(text);
  path.parts.clear();
  // Where each part ends: at a `.` outside double quotes, or at the end.
  std::size_t at = 0;
  for (const std::string& part : read.parts()) {
    bool quoted = false;
    for (; at < text.size() && (quoted || text[at] != '.'); ++at) {
      if (text[at] == '\\' && quoted) {
        ++at;
      } else if (text[at] == '"') {
        quoted = !quoted;
      }
    }
    MemberKey key;
    data::appendJSONString(key.keyJson, part);
    data::appendJSONKeyName(key.name, key.keyJson);
    key.quoted = quotedPlainName(key.name);
    // In `user."first name"` the ends are 4 and 17; the increment steps over the `.`, so the
    // second part starts at 5.
    key.end = at++;
    path.parts.push_back(std::move(key));
  }
  return true;
}

std::string quotedPlainName(std::string_view name) {
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7F || c == '"' || c == '\\') return {};
  }
  std::string quoted = "\"";
  return quoted.append(name).append("\"");
}

}  // namespace pipette::cli
