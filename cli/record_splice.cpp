#include "cli/record_splice.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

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
    if (keyNames(key, fields[f].name, scratch)) return f;
  }
  return kNoField;
}

}  // namespace

void appendSplicedRecord(std::string& out, std::string_view text, const ObjectSpans& spans,
                         std::span<const FieldValue> fields, std::string& scratch) {
  const std::vector<MemberSpan>& members = spans.members;
  Placed placed(fields.size());
  // The bytes kept go out in as few pieces as there are changes: up to each change from here.
  std::size_t kept = 0;
  const auto keepUpTo = [&](std::size_t end) {
    out.append(text.substr(kept, end - kept));
    kept = end;
  };
  for (std::size_t i = 0; i < members.size(); ++i) {
    const MemberSpan& m = members[i];
    const std::size_t f = fieldOf(text.substr(m.keyBegin, m.keyEnd - m.keyBegin), fields, scratch);
    if (f == kNoField) continue;
    if (placed.test(f)) {
      // A later member with a key already set goes, with the separator before it (the first
      // member is never one of those).
      keepUpTo(members[i - 1].valueEnd);
    } else {
      keepUpTo(m.valueBegin);
      out.append(fields[f].valueJson);
      placed.set(f);
    }
    kept = m.valueEnd;
  }
  // The fields the record lacks, after its last member.
  const std::size_t afterMembers = members.empty() ? spans.close : members.back().valueEnd;
  bool first = members.empty();
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (placed.test(f)) continue;
    keepUpTo(std::max(kept, afterMembers));
    if (!first) out.push_back(',');
    first = false;
    out.append(fields[f].keyJson).push_back(':');
    out.append(fields[f].valueJson);
  }
  keepUpTo(text.size());
}

}  // namespace pipette::cli
