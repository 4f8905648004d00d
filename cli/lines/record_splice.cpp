#include "cli/lines/record_splice.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pipette/data/limits.hpp"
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

std::string_view nameAt(const FieldValue& field, std::size_t depth) noexcept {
  return depth == 0 ? field.name : std::string_view(field.inner[depth - 1].name);
}

std::string_view keyJsonAt(const FieldValue& field, std::size_t depth) noexcept {
  return depth == 0 ? field.keyJson : std::string_view(field.inner[depth - 1].keyJson);
}

// Whether the path of `field` ends at the object at `depth` (0 for the record).
bool endsAt(const FieldValue& field, std::size_t depth) noexcept {
  return field.inner.size() == depth;
}

// What a member's value text is, by its first byte, for a message.
std::string_view kindOf(std::string_view value) noexcept {
  switch (value.empty() ? '\0' : value.front()) {
    case '[':
      return "an array";
    case '"':
      return "a string";
    case 't':
    case 'f':
      return "a boolean";
    case 'n':
      return "null";
    default:
      return "a number";
  }
}

// The splice of one record: the objects on the fields' paths, from the record down. The fields
// that reach an object are its level's `active` ones; those with the same key there are one
// group, led by the first of them, which goes down into the member of that key. When no field
// has a path of several parts (the usual case) there is one level, the record, whose active
// fields are all the fields, each its own group: the level's vectors are not filled then, and the
// splice is compiled apart (kNested false), as the plain loop over the members it then is.
template <bool kNested>
class Splicer {
 public:
  // `depth`: the most parts after the first of a field's path (0 with kNested false).
  Splicer(std::string& out, std::span<const FieldValue> fields, SpliceScratch& scratch,
          std::size_t depth)
      : out_(out), fields_(fields), scratch_(scratch) {
    if constexpr (!kNested) return;
    if (scratch.levels.size() < depth + 1) scratch.levels.resize(depth + 1);
    SpliceLevel& top = scratch.levels[0];
    top.active.clear();
    for (std::size_t f = 0; f < fields.size(); ++f) top.active.push_back(f);
    group(top, 0);
  }

  // The fields added before the closing brace of `text`; false when its first and last bytes
  // other than white space are not a brace.
  bool appendNew(std::string_view text) {
    std::size_t open = 0;
    while (open < text.size() && isSpace(text[open])) ++open;
    std::size_t close = text.size();
    while (close > open && isSpace(text[close - 1])) --close;
    if (open + 2 > close || text[open] != '{' || text[close - 1] != '}') return false;
    --close;
    std::size_t inside = open + 1;
    while (inside < close && isSpace(text[inside])) ++inside;
    // After the last member, or at the closing brace of an empty object, as the full splice
    // does.
    std::size_t insert = close;
    while (insert > inside && isSpace(text[insert - 1])) --insert;
    out_.append(text.substr(0, insert));
    appendNewMembers(top(), 0, inside == close);
    out_.append(text.substr(insert));
    return true;
  }

  // The splice of the object `text` at `depth`, its members in `spans`; false on a fault.
  bool splice(std::string_view text, const ObjectSpans& spans, std::size_t depth) {
    const SpliceLevel& level = depth == 0 ? top() : scratch_.levels[depth];
    const std::vector<MemberSpan>& members = spans.members;
    const std::size_t count = activeCount(level);
    Placed placed(count);
    // The bytes kept go out in as few pieces as there are changes: up to each change from here.
    std::size_t kept = 0;
    const auto keepUpTo = [&](std::size_t end) {
      out_.append(text.substr(kept, end - kept));
      kept = end;
    };
    // The end of the last member written, when one has been.
    std::size_t lastKept = 0;
    bool anyKept = false;
    for (std::size_t i = 0; i < members.size(); ++i) {
      const MemberSpan& m = members[i];
      const std::size_t k = leaderOf(level, depth, keyOf(text, m));
      if (k == kNoField) {
        lastKept = m.valueEnd;
        anyKept = true;
        continue;
      }
      const FieldValue& field = fields_[activeField(level, k)];
      const bool leaf = !kNested || endsAt(field, depth);
      const bool removed = leaf && field.remove;
      if (removed && !anyKept) {
        // A first member goes with the separator after it, up to the next key.
        if (kept < m.keyBegin) keepUpTo(m.keyBegin);
        kept = i + 1 < members.size() ? members[i + 1].keyBegin : m.valueEnd;
        continue;
      }
      const bool sets = leaf ? !field.remove : groupSets(level, k);
      if (removed || (sets && placed.test(k))) {
        // A member taken out, or a later member with a key already set, goes with the separator
        // before it.
        if (kept < lastKept) keepUpTo(lastKept);
      } else {
        keepUpTo(m.valueBegin);
        if (leaf) {
          out_.append(field.valueJson);
        } else {
          // A set goes into the object the reader takes, the last of the key; a group that
          // only takes members out goes into every one.
          std::size_t from = i;
          for (std::size_t j = i + 1; sets && j < members.size(); ++j) {
            if (leaderOf(level, depth, keyOf(text, members[j])) == k) from = j;
          }
          const MemberSpan& inner = members[from];
          if (!kNested || !goDown(text.substr(inner.valueBegin, inner.valueEnd - inner.valueBegin),
                                  level, depth, k)) {
            return false;
          }
        }
        if (sets) placed.set(k);
        lastKept = m.valueEnd;
        anyKept = true;
      }
      kept = m.valueEnd;
    }
    // The fields the object lacks, after its last member.
    const std::size_t afterMembers = members.empty() ? spans.close : members.back().valueEnd;
    bool first = !anyKept;
    for (std::size_t k = 0; k < count; ++k) {
      if (!leads(level, k) || placed.test(k) || !groupSets(level, k)) continue;
      keepUpTo(std::max(kept, afterMembers));
      if (!first) out_.push_back(',');
      first = false;
      appendNewMember(level, depth, k);
    }
    keepUpTo(text.size());
    return true;
  }

 private:
  // The record's level; without nested fields one that is never read.
  [[nodiscard]] const SpliceLevel& top() const noexcept {
    return kNested ? scratch_.levels[0] : scratch_.flat;
  }

  static std::string_view keyOf(std::string_view text, const MemberSpan& m) noexcept {
    return text.substr(m.keyBegin, m.keyEnd - m.keyBegin);
  }

  // The active fields of `level`, the field of the k-th, and whether it leads its group.
  [[nodiscard]] std::size_t activeCount(const SpliceLevel& level) const noexcept {
    return kNested ? level.active.size() : fields_.size();
  }
  [[nodiscard]] std::size_t activeField(const SpliceLevel& level, std::size_t k) const noexcept {
    return kNested ? level.active[k] : k;
  }
  [[nodiscard]] bool leads(const SpliceLevel& level, std::size_t k) const noexcept {
    return !kNested || level.leader[k] == k;
  }

  // The leader of each active field of `level`: the first with its key at `depth`.
  void group(SpliceLevel& level, std::size_t depth) const {
    level.leader.resize(level.active.size());
    for (std::size_t k = 0; k < level.active.size(); ++k) {
      level.leader[k] = k;
      const std::string_view name = nameAt(fields_[level.active[k]], depth);
      for (std::size_t j = 0; j < k; ++j) {
        if (nameAt(fields_[level.active[j]], depth) == name) {
          level.leader[k] = level.leader[j];
          break;
        }
      }
    }
  }

  // The leader whose key `quoted` (a member's key as written) names, or kNoField.
  std::size_t leaderOf(const SpliceLevel& level, std::size_t depth, std::string_view quoted) {
    const std::size_t count = activeCount(level);
    for (std::size_t k = 0; k < count; ++k) {
      if (!leads(level, k)) continue;
      if (data::jsonKeyNames(quoted, nameAt(fields_[activeField(level, k)], depth), scratch_.key)) {
        return k;
      }
    }
    return kNoField;
  }

  // Whether the group led by `k` sets a member (rather than only taking members out).
  bool groupSets(const SpliceLevel& level, std::size_t k) const {
    if (!kNested) return !fields_[k].remove;
    for (std::size_t j = k; j < level.active.size(); ++j) {
      if (level.leader[j] == k && !fields_[level.active[j]].remove) return true;
    }
    return false;
  }

  // The fields of the group led by `k` as the active ones of the level below.
  SpliceLevel& below(const SpliceLevel& level, std::size_t depth, std::size_t k) {
    SpliceLevel& next = scratch_.levels[depth + 1];
    next.active.clear();
    for (std::size_t j = k; j < level.active.size(); ++j) {
      if (level.leader[j] == k) next.active.push_back(level.active[j]);
    }
    group(next, depth + 1);
    return next;
  }

  // The splice of the group led by `k` into `value`, the member of its key; a value other than
  // an object is a fault for a group that sets, and is kept as it is for one that takes out.
  bool goDown(std::string_view value, const SpliceLevel& level, std::size_t depth, std::size_t k) {
    SpliceLevel& next = below(level, depth, k);
    if (!scanMembers(value, next.spans)) {
      if (!groupSets(level, k)) {
        out_.append(value);
        return true;
      }
      std::size_t field = level.active[k];
      for (std::size_t j = k; j < level.active.size(); ++j) {
        if (level.leader[j] == k && !fields_[level.active[j]].remove) {
          field = level.active[j];
          break;
        }
      }
      scratch_.fault = SpliceFault{field, depth + 1, kindOf(value)};
      return false;
    }
    return splice(value, next.spans, depth + 1);
  }

  // The members of the groups of `level` that set, as new members of an object; `first` when
  // none stands before them.
  void appendNewMembers(const SpliceLevel& level, std::size_t depth, bool first) {
    const std::size_t count = activeCount(level);
    for (std::size_t k = 0; k < count; ++k) {
      if (!leads(level, k) || !groupSets(level, k)) continue;
      if (!first) out_.push_back(',');
      first = false;
      appendNewMember(level, depth, k);
    }
  }

  // The group led by `k` as a new member: its key and value, or a new object of the members
  // inside it.
  void appendNewMember(const SpliceLevel& level, std::size_t depth, std::size_t k) {
    const FieldValue& field = fields_[activeField(level, k)];
    out_.append(keyJsonAt(field, depth)).push_back(':');
    if (!kNested || endsAt(field, depth)) {
      out_.append(field.valueJson);
    } else {
      appendNewObject(level, depth, k);
    }
  }

  // The new object of the group led by `k`: the members inside it that it sets.
  void appendNewObject(const SpliceLevel& level, std::size_t depth, std::size_t k) {
    out_.push_back('{');
    appendNewMembers(below(level, depth, k), depth + 1, true);
    out_.push_back('}');
  }

  std::string& out_;
  std::span<const FieldValue> fields_;
  SpliceScratch& scratch_;
};

// The depth of the arrays and objects of `json`, a JSON text as the writer makes it, the
// outermost counted as the first level; it stops counting past `most`.
std::size_t nestingOf(std::string_view json, std::size_t most) noexcept {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < json.size() && deepest <= most; ++i) {
    const char c = json[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// Whether a field's value would take the record past the readers' nesting depth at its path,
// inside as many objects as the path has parts; scratch.fault says which when one would. Only
// an array or object, long enough to nest that deep, is scanned.
bool nestsTooDeep(std::span<const FieldValue> fields, SpliceScratch& scratch) noexcept {
  for (std::size_t f = 0; f < fields.size(); ++f) {
    const FieldValue& field = fields[f];
    const std::size_t parts = field.inner.size() + 1;
    const std::size_t room = parts < data::kMaxNestingDepth ? data::kMaxNestingDepth - parts : 0;
    const std::string_view value = field.valueJson;
    if (field.remove || value.size() < 2 * (room + 1) || (value[0] != '[' && value[0] != '{')) {
      continue;
    }
    if (nestingOf(value, room) > room) {
      scratch.fault = SpliceFault{f, parts, {}, true};
      return true;
    }
  }
  return false;
}

// The most parts after the first of the fields' paths.
std::size_t depthOf(std::span<const FieldValue> fields) noexcept {
  std::size_t depth = 0;
  for (const FieldValue& field : fields) depth = std::max(depth, field.inner.size());
  return depth;
}

// The splice of a record; `fresh` when no member can have a field's key.
template <bool kNested>
bool spliceRecord(std::string& out, std::string_view text, std::span<const FieldValue> fields,
                  SpliceScratch& scratch, std::size_t depth, bool fresh) {
  Splicer<kNested> splicer(out, fields, scratch, depth);
  if (fresh && splicer.appendNew(text)) return true;
  if (!scanMembers(text, scratch.spans)) return false;
  const std::size_t size = out.size();
  if (splicer.splice(text, scratch.spans, 0)) return true;
  out.resize(size);
  return false;
}

}  // namespace

bool appendSplicedRecord(std::string& out, std::string_view text,
                         std::span<const FieldValue> fields, SpliceScratch& scratch) {
  scratch.fault.reset();
  if (nestsTooDeep(fields, scratch)) return false;
  const std::size_t depth = depthOf(fields);
  const bool fresh = fieldsAreNew(text, fields);
  return depth == 0 ? spliceRecord<false>(out, text, fields, scratch, 0, fresh)
                    : spliceRecord<true>(out, text, fields, scratch, depth, fresh);
}

bool appendSplicedMembers(std::string& out, std::string_view text, const ObjectSpans& spans,
                          std::span<const FieldValue> fields, SpliceScratch& scratch) {
  scratch.fault.reset();
  if (nestsTooDeep(fields, scratch)) return false;
  const std::size_t size = out.size();
  const std::size_t depth = depthOf(fields);
  if (depth == 0 ? Splicer<false>(out, fields, scratch, 0).splice(text, spans, 0)
                 : Splicer<true>(out, fields, scratch, depth).splice(text, spans, 0)) {
    return true;
  }
  out.resize(size);
  return false;
}

std::string spliceFaultMessage(const SetPath& path, const SpliceFault& fault) {
  if (fault.tooDeep) {
    return "json: nesting too deep: the value set at " + std::string(path.prefix(fault.parts)) +
           " would nest the record more than " + std::to_string(data::kMaxNestingDepth) +
           " levels deep";
  }
  std::string message(path.prefix(fault.parts));
  return message.append(" is ").append(fault.kind).append(", not an object: nothing is set in it");
}

}  // namespace pipette::cli
