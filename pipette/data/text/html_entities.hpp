// html_entities.hpp: the HTML standard's table of named character references, and the search
// for the longest name at a position.
//
// Internal to pipette, not part of the public interface. The table is generated data
// (html_entities_table.cpp, written by tools/gen_html_entities.py); the HTML unescaper (html.hpp)
// is its user.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pipette::data {

// One named character reference: its name without the leading ampersand, as the table lists it
// (with its closing semicolon, or without it for the 106 names also recognised that way, such as
// "amp" beside "amp;"), and the UTF-8 bytes of the one or two characters it stands for.
struct HtmlEntity {
  std::string_view name;
  std::string_view text;
};

inline constexpr std::size_t kHtmlEntityCount = 2231;

// Every name of the table, sorted by bytes.
extern const std::array<HtmlEntity, kHtmlEntityCount> kHtmlEntities;

// The names that begin with the ASCII byte b are kHtmlEntities[kHtmlEntityFirstByte[b]] up to,
// not including, kHtmlEntities[kHtmlEntityFirstByte[b + 1]]; every name begins with a letter.
extern const std::array<std::uint16_t, 129> kHtmlEntityFirstByte;

// The outcome of a search: the number of bytes of `text` that the name takes (0 when no name
// matches) and what it stands for.
struct HtmlEntityMatch {
  std::size_t nameSize = 0;
  std::string_view replacement;
};

// The longest name of the table that `text` begins with. Names are compared byte for byte, so
// case matters ("AMP" and "amp" are both names, "Amp" is none). The search reads at most the
// first 32 bytes of `text` (the longest name's length), allocates nothing and never fails.
// Example: EXPECT_EQ(findLongestHtmlEntity("notin;x").nameSize, 6u);
//          EXPECT_EQ(findLongestHtmlEntity("notanentity;").nameSize, 3u);  // "not"
[[nodiscard]] inline HtmlEntityMatch findLongestHtmlEntity(std::string_view text) noexcept {
  if (text.empty()) return {};
  const auto firstByte = static_cast<unsigned char>(text[0]);
  if (firstByte >= 128) return {};
  // [lo, hi) holds the names that begin with text[0, k). Sorted, the shortest of them is first,
  // so the name that is text[0, k) itself, if there is one, is at lo.
  const HtmlEntity* lo = kHtmlEntities.data() + kHtmlEntityFirstByte[firstByte];
  const HtmlEntity* hi = kHtmlEntities.data() + kHtmlEntityFirstByte[firstByte + 1];
  HtmlEntityMatch best;
  for (std::size_t k = 1; lo != hi; ++k) {
    if (lo->name.size() == k) {
      best = {k, lo->text};
      ++lo;
    }
    if (k == text.size() || lo == hi) break;
    // Every name left is longer than k: narrow to those whose byte k is text[k].
    const char next = text[k];
    lo = std::lower_bound(lo, hi, next, [k](const HtmlEntity& e, char c) { return e.name[k] < c; });
    hi = std::upper_bound(lo, hi, next, [k](char c, const HtmlEntity& e) { return c < e.name[k]; });
  }
  return best;
}

}  // namespace pipette::data
