/*
 * Splits a dotted path into unquoted parts once, at construction, and then follows those parts
 * through nested maps and lists as often as asked. Parsing ends either with parts and an empty
 * fault, or with a fault, its offset and no parts. Two lookups share the single-step helper: one
 * returns a pointer into the root, the other a copy, and the copying one also reaches into lists
 * of plain strings, which have no element to point at.
 */
#include "pipette/data/internal/member_path.hpp"

namespace pipette::data {
namespace {

// These bytes end an unquoted part; the dot is among them so that reading stops at the separator.
bool needsQuotes(char c) noexcept {
  return c == '.' || c == '"' || c == '{' || c == '}' || c == ',' || c == ' ' || c == '\t' ||
         c == '\n' || c == '\r' || c == '|';
}

// A list's position written as digits, or -1 for any other part.
long long positionOf(std::string_view part) noexcept {
  // Eighteen digits reach at most 999999999999999999, which fits a long long, so the sum below
  // cannot overflow. Leading zeros are accepted: "007" is position 7.
  if (part.empty() || part.size() > 18) return -1;
  long long n = 0;
  for (const char c : part) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

MemberPath::MemberPath(std::string_view text) : text_(text) {
  parse(text);
}

// Each turn of the loop reads one part and then needs the end or a dot. For a."b.c" it reads a,
// steps over the dot at 1, reads b.c between the quotes and ends at 7 with two parts.
void MemberPath::parse(std::string_view text) {
  std::size_t at = 0;
  const auto fail = [this](std::string message, std::size_t where) {
    fault_ = std::move(message);
    faultOffset_ = where;
    // Drops the parts read before the fault, so a faulty path never keeps half of its steps.
    parts_.clear();
  };
  if (text.empty()) return fail("empty path", 0);
  while (true) {
    std::string part;
    if (at < text.size() && text[at] == '"') {
      // Kept so that a missing closing quote is reported where the part opened, not at the end of
      // the text.
      const std::size_t open = at++;
      bool closed = false;
      while (at < text.size()) {
        const char c = text[at++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\') {
          // `at` is already past the backslash, hence at - 1 in the report. A backslash as the
          // very last byte gets this fault rather than the unterminated one.
          if (at == text.size() || (text[at] != '"' && text[at] != '\\')) {
            return fail("in a quoted part only \\\" and \\\\ are escapes", at - 1);
          }
          part += text[at++];
          continue;
        }
        part += c;
      }
      if (!closed) return fail("unterminated quoted part", open);
    } else {
      const std::size_t begin = at;
      while (at < text.size() && !needsQuotes(text[at])) part += text[at++];
      // Only an unquoted part must have a byte; a quoted "" passes and names the empty key.
      if (at == begin) {
        if (at < text.size() && text[at] != '.') {
          return fail("quote a part holding '" + std::string(1, text[at]) + "'", at);
        }
        return fail("empty part", at);
      }
    }
    parts_.push_back(std::move(part));
    if (at == text.size()) return;
    // Reached after a quoted part with more text behind it, as in "a"b (fault at 3), or an
    // unquoted one stopped by a special byte, as in a b (fault at 1).
    if (text[at] != '.') {
      return fail("quote a part holding '" + std::string(1, text[at]) + "'", at);
    }
    ++at;
    // A trailing dot is caught here: a. fails at offset 2.
    if (at == text.size()) return fail("empty part", at);
  }
}

namespace {

// The member or element that `part` names in `at`, or null: a key of a map, a position in a
// list of values. A list of strings has no values to point at; find() reads it itself.
const Value* stepInto(const Value& at, const std::string& part) noexcept {
  if (const Map* map = at.ifMap()) {
    if (const auto it = map->find(part); it != map->end()) return &it->second;
  } else if (const AnyMap* any = at.ifAnyMap()) {
    if (const auto it = any->find(std::string_view(part)); it != any->end()) return &it->second;
  } else if (const List* list = at.ifList()) {
    // The part is read as a position only once the value is known to be a list, so in a map "0"
    // stays a key.
    const long long n = positionOf(part);
    if (n >= 0 && static_cast<unsigned long long>(n) < list->size()) {
      return &(*list)[static_cast<std::size_t>(n)];
    }
  }
  return nullptr;
}

}  // namespace

// A nil on the way or at the end counts as missing. A path with a fault has no parts and would
// give `root` itself, so check ok() first.
const Value* MemberPath::findInPlace(const Value& root) const noexcept {
  const Value* at = &root;
  for (const std::string& part : parts_) {
    const Value* next = stepInto(*at, part);
    if (next == nullptr || next->isNil()) return nullptr;
    at = next;
  }
  return at;
}

std::optional<Value> MemberPath::find(const Value& root) const {
  // Null here can mean a missing part or a list of strings, so the second walk below repeats the
  // steps to tell them apart.
  if (const Value* found = findInPlace(root)) return *found;
  const Value* at = &root;
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    const std::string& part = parts_[i];
    if (const Strings* strings = at->ifStrings()) {
      // Its elements are no values of their own: the path ends at one.
      const long long n = positionOf(part);
      // A string has no members, so the position must be the last part: on the strings x and y,
      // part 1 gives y, while 1.name or 2 gives nothing.
      if (i + 1 != parts_.size() || n < 0 ||
          static_cast<unsigned long long>(n) >= strings->size()) {
        return std::nullopt;
      }
      return Value((*strings)[static_cast<std::size_t>(n)]);
    }
    const Value* next = stepInto(*at, part);
    if (next == nullptr || next->isNil()) return std::nullopt;
    at = next;
  }
  return *at;
}

}  // namespace pipette::data
