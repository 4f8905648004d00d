#include "cli/lines/record_splice.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pipette/data/text/json_key.hpp"

namespace pipette::cli {
namespace {

constexpr std::size_t kNoField = static_cast<std::size_t>(-1);

// Which fields have been given their place: bits for the usual few, a vector past 64.
class Placed {
 public:
  explicit Placed(std::size_t fields) {
    if (fields > 64) many_.assign(fields, false);
  }
  [[nodiscard]] bool test(std::size_t f) const {
    return many_.empty() ? (bits_ >> f & 1U) != 0 : static_cast<bool>(many_[f]);
  }
  void set(std::size_t f) {
    if (many_.empty()) {
      bits_ |= std::uint64_t{1} << f;
    } else {
      many_[f] = true;
    }
  }

 private:
  std::uint64_t bits_ = 0;
  std::vector<bool> many_;
};

std::size_t fieldOf(std::string_view key, std::span<const FieldValue> fields,
                    std::string& scratch) {
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (data::jsonKeyNames(key, fields[f].name, scratch)) return f;
  }
  return kNoField;
}

// Whether `text` holds `quoted` (a name in quotes). Quotes are everywhere in JSON: the search
// goes by the name's first byte (its closing quote for the empty name) and looks back.
bool holdsQuoted(std::string_view text, std::string_view quoted) noexcept {
  const char first = quoted[1];
  for (std::size_t pos = 1; pos < text.size();) {
    const void* found = std::memchr(text.data() + pos, first, text.size() - pos);
    if (found == nullptr) return false;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    if (text.substr(at - 1, quoted.size()) == quoted) return true;
    pos = at + 1;
  }
  return false;
}

// Whether no member of the object `text` can have the name of a field: the text holds no
// backslash, and no field's name in quotes.
bool fieldsAreNew(std::string_view text, std::span<const FieldValue> fields) {
  if (std::memchr(text.data(), '\\', text.size()) != nullptr) return false;
  for (const FieldValue& field : fields) {
    if (field.quoted.empty()) return false;
    if (holdsQuoted(text, field.quoted)) return false;
  }
  return true;
}

bool isSpace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The fields added before the closing brace of `text`; false when its first and last bytes
// other than white space are not a brace.
bool appendNewFields(std::string& out, std::string_view text, std::span<const FieldValue> fields) {
  std::size_t open = 0;
  while (open < text.size() && isSpace(text[open])) ++open;
  std::size_t close = text.size();
  while (close > open && isSpace(text[close - 1])) --close;
  if (open + 2 > close || text[open] != '{' || text[close - 1] != '}') return false;
  --close;
  std::size_t inside = open + 1;
  while (inside < close && isSpace(text[inside])) ++inside;
  // After the last member, or at the closing brace of an empty object, as the full splice does.
  std::size_t insert = close;
  while (insert > inside && isSpace(text[insert - 1])) --insert;
  out.append(text.substr(0, insert));
  bool first = inside == close;
  for (const FieldValue& field : fields) {
    if (field.remove) continue;  // no member has its name
    if (!first) out.push_back(',');
    first = false;
    out.append(field.keyJson).push_back(':');
    out.append(field.valueJson);
  }
  out.append(text.substr(insert));
  return true;
}

}  // namespace

std::string quotedPlainName(std::string_view name) {
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7F || c == '"' || c == '\\') return {};
  }
  std::string quoted = "\"";
  return quoted.append(name).append("\"");
}

bool appendSplicedRecord(std::string& out, std::string_view text,
                         std::span<const FieldValue> fields, SpliceScratch& scratch) {
  if (fieldsAreNew(text, fields) && appendNewFields(out, text, fields)) return true;
  if (!scanMembers(text, scratch.spans)) return false;
  appendSplicedMembers(out, text, scratch.spans, fields, scratch.key);
  return true;
}

void appendSplicedMembers(std::string& out, std::string_view text, const ObjectSpans& spans,
                          std::span<const FieldValue> fields, std::string& scratch) {
  const std::vector<MemberSpan>& members = spans.members;
  Placed placed(fields.size());
  // The bytes kept go out in as few pieces as there are changes: up to each change from here.
  std::size_t kept = 0;
  const auto keepUpTo = [&](std::size_t end) {
    out.append(text.substr(kept, end - kept));
    kept = end;
  };
  // The end of the last member written, when one has been.
  std::size_t lastKept = 0;
  bool anyKept = false;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const MemberSpan& m = members[i];
    const std::size_t f = fieldOf(text.substr(m.keyBegin, m.keyEnd - m.keyBegin), fields, scratch);
    if (f == kNoField) {
      lastKept = m.valueEnd;
      anyKept = true;
      continue;
    }
    if (fields[f].remove && !anyKept) {
      // A first member goes with the separator after it, up to the next key.
      if (kept < m.keyBegin) keepUpTo(m.keyBegin);
      kept = i + 1 < members.size() ? members[i + 1].keyBegin : m.valueEnd;
      continue;
    }
    if (fields[f].remove || placed.test(f)) {
      // A member taken out, or a later member with a key already set, goes with the separator
      // before it.
      if (kept < lastKept) keepUpTo(lastKept);
    } else {
      keepUpTo(m.valueBegin);
      out.append(fields[f].valueJson);
      placed.set(f);
      lastKept = m.valueEnd;
      anyKept = true;
    }
    kept = m.valueEnd;
  }
  // The fields the record lacks, after its last member.
  const std::size_t afterMembers = members.empty() ? spans.close : members.back().valueEnd;
  bool first = !anyKept;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (placed.test(f) || fields[f].remove) continue;
    keepUpTo(std::max(kept, afterMembers));
    if (!first) out.push_back(',');
    first = false;
    out.append(fields[f].keyJson).push_back(':');
    out.append(fields[f].valueJson);
  }
  keepUpTo(text.size());
}

}  // namespace pipette::cli
