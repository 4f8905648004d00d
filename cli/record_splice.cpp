#include "cli/record_splice.hpp"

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
  // Up to the first member, or to the end of the object's inside when it has none.
  const std::size_t headEnd = members.empty() ? spans.close : members.front().keyBegin;
  out.append(text.substr(0, headEnd));
  for (std::size_t i = 0; i < members.size(); ++i) {
    const MemberSpan& m = members[i];
    const std::size_t f = fieldOf(text.substr(m.keyBegin, m.keyEnd - m.keyBegin), fields, scratch);
    // A later member with a key already set is taken out, with the separator before it. The
    // first member is never one of those, so every member written has its own separator.
    if (f != kNoField && placed.test(f)) continue;
    if (i > 0)
      out.append(text.substr(members[i - 1].valueEnd, m.keyBegin - members[i - 1].valueEnd));
    out.append(text.substr(m.keyBegin, m.valueBegin - m.keyBegin));
    if (f == kNoField) {
      out.append(text.substr(m.valueBegin, m.valueEnd - m.valueBegin));
    } else {
      out.append(fields[f].valueJson);
      placed.set(f);
    }
  }
  bool first = members.empty();
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (placed.test(f)) continue;
    if (!first) out.push_back(',');
    first = false;
    out.append(fields[f].keyJson).push_back(':');
    out.append(fields[f].valueJson);
  }
  out.append(text.substr(members.empty() ? spans.close : members.back().valueEnd));
}

}  // namespace pipette::cli
