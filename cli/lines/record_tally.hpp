// record_tally.hpp: warnings of the records counted instead of written, one line per kind.
//
// Internal to the pipette tool. With --missing=count (the default) a record's warnings (a failed
// index lookup, a --where whose result is no boolean) are not written one per record: each
// distinct warning, told by its text after the location ("--set h: command 1: warning: index not
// found: email"), is counted with the place of the first record that gave it, and the run ends
// with one line per warning:
//
//   pipette: --set h: command 1: warning: index not found: email (3 records, the first line 4)
//
// Tallies are merged in input order (a thread's tally of a chunk added after those of the chunks
// before it), so the lines and their order are the same whatever the number of threads: first the
// warning first seen in the input. At most kMaxKinds distinct warnings are kept; past that, the
// rest are counted together on one last line.
//
// Thread safety: none; one tally per thread or chunk, merged by one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cli/style.hpp"

namespace pipette::cli {

class WarningTally {
 public:
  // Distinct warnings kept, beyond which the rest are counted as one.
  static constexpr std::size_t kMaxKinds = 1000;

  // Counts the warning of the record at `place` ("line 4", "a.jsonl:4") whose message line,
  // after the location and uncoloured, is `prefix` ("--set h: command 1: "), "warning: " and
  // `message`.
  void add(std::string_view prefix, std::string_view message, std::string_view place);
  // Adds `later`'s counts, those of records that come after every record of this tally.
  void merge(const WarningTally& later);

  [[nodiscard]] bool empty() const noexcept { return kinds_.empty() && othersRecords_ == 0; }
  // The closing lines, in `style`'s colours: "pipette: TEXT (N records, the first PLACE)".
  void appendSummary(std::string& out, Style style) const;

 private:
  struct Kind {
    std::string text;  // prefix, "warning: ", message
    std::size_t prefix = 0;
    std::string first;  // where it was first seen
    std::uint64_t records = 0;
  };
  void count(std::string text, std::size_t prefix, std::string_view place, std::uint64_t records);

  std::vector<Kind> kinds_;  // in the order first seen
  std::unordered_map<std::string, std::size_t> index_;
  std::uint64_t othersRecords_ = 0;  // of the warnings past kMaxKinds
  std::string othersFirst_;
};

}  // namespace pipette::cli
