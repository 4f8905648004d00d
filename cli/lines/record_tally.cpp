/*
 * Each warning's full text keys an index into a vector: a repeat only raises a count, and the
 * vector keeps the order of first sight. Both adding and merging go through count, which applies
 * the cap, and the summary cuts each text apart again by its stored prefix length.
 */
#include "cli/lines/record_tally.hpp"

#include "cli/output.hpp"

namespace pipette::cli {
namespace {

constexpr std::string_view kWarning = "warning:";

}  // namespace

void WarningTally::add(std::string_view prefix, std::string_view message, std::string_view place) {
  std::string text;
  text.reserve(prefix.size() + kWarning.size() + 1 + message.size());
  text.append(prefix).append(kWarning).append(" ").append(message);
  count(std::move(text), prefix.size(), place, 1);
}

void WarningTally::merge(const WarningTally& later) {
  // The kinds go before the later tally's rest, since they were all first seen before its cap was
  // reached; so othersFirst_ stays the earliest place.
  for (const Kind& kind : later.kinds_) count(kind.text, kind.prefix, kind.first, kind.records);
  if (later.othersRecords_ != 0) {
    if (othersRecords_ == 0) othersFirst_ = later.othersFirst_;
    othersRecords_ += later.othersRecords_;
  }
}

void WarningTally::count(std::string text, std::size_t prefix, std::string_view place,
                         std::uint64_t records) {
  // Looked up before the cap, so a kind already kept is still counted exactly when the table is
  // full.
  if (const auto found = index_.find(text); found != index_.end()) {
    kinds_[found->second].records += records;
    return;
  }
  if (kinds_.size() >= kMaxKinds) {
    if (othersRecords_ == 0) othersFirst_ = std::string(place);
    othersRecords_ += records;
    return;
  }
  // Copies the text, which the next line moves into the index.
  kinds_.push_back({text, prefix, std::string(place), records});
  index_.emplace(std::move(text), kinds_.size() - 1);
}

void WarningTally::appendSummary(std::string& out, Style style) const {
  const auto tail = [&out](std::uint64_t records, std::string_view first) {
    out.append(" (").append(std::to_string(records)).append(records == 1 ? " record" : " records");
    out.append(", the first ");
    appendMessageText(out, first);
    out.append(")\n");
  };
  for (const Kind& kind : kinds_) {
    out.append("pipette: ");
    appendMessageText(out, std::string_view(kind.text).substr(0, kind.prefix));
    appendStyled(out, style, Role::kWarning, kWarning);
    // With the 20-byte prefix "--set h: command 1: ", this starts at byte 28, the space after the
    // colon.
    appendMessageText(out, std::string_view(kind.text).substr(kind.prefix + kWarning.size()));
    tail(kind.records, kind.first);
  }
  if (othersRecords_ != 0) {
    out.append("pipette: ");
    appendStyled(out, style, Role::kWarning, kWarning);
    out.append(" more than ").append(std::to_string(kMaxKinds)).append(" distinct warnings:");
    out.append(" the others");
    tail(othersRecords_, othersFirst_);
  }
}

}  // namespace pipette::cli
