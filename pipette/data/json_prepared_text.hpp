// json_prepared_text.hpp: the text of a JSON document as the reader's parser sees it.
//
// Internal to pipette, not part of the public interface; the JSON reader (json_reader.cpp) is
// its only user. nlohmann rejects invalid UTF-8 and lone surrogate escapes, and it takes a NUL
// byte for the end of the input. One pass over the text finds what it must not see: each
// invalid byte inside a string is replaced by the three bytes of U+FFFD, each lone surrogate
// escape by \ufffd (same length), and the first fault the parser would report in its own words
// (a control character or a bad escape in a string, a NUL outside one) is noted with its offset.
// The text is copied only when something is replaced. The same pass measures the longest token
// (string, number or literal), whose copies the parser will hold, so that the reader can refuse a
// text whose tokens alone would pass its memory budget before it starts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pipette/data/result.hpp"

namespace pipette::data::json {

// "invalid character 'x'" (the character escaped, all bytes of a valid UTF-8 sequence), or
// "unexpected end of input" when `pos` is the end of the text.
[[nodiscard]] std::string describeCharacterAt(std::string_view text, std::size_t pos);

// "json: FAULT at offset N".
[[nodiscard]] Error errorAt(std::string_view fault, std::size_t offset);

// A fault the parser would report in its own words, already described.
struct Fault {
  std::size_t offset;
  std::string description;
};

// The text as the parser reads it, and how its offsets map back to the caller's.
class PreparedText {
 public:
  explicit PreparedText(std::string_view original) : original_(original) { scan(); }

  PreparedText(const PreparedText&) = delete;
  PreparedText& operator=(const PreparedText&) = delete;

  // The text to parse: the caller's own, or the copy with its replacements.
  [[nodiscard]] std::string_view parsed() const noexcept {
    return changed_ ? std::string_view(copy_) : original_;
  }
  [[nodiscard]] std::string_view original() const noexcept { return original_; }
  [[nodiscard]] const std::optional<Fault>& fault() const noexcept { return fault_; }
  // The length in bytes of the longest token in the text as far as it was scanned: a string
  // from quote to quote, or a run of bytes outside strings that are neither white space nor
  // brackets, braces, colons, commas or quotes.
  [[nodiscard]] std::size_t longestToken() const noexcept { return longestToken_; }

  // The offset in the caller's text of the byte at `pos` of parsed(); a position inside a
  // replacement maps to the byte it replaced.
  [[nodiscard]] std::size_t toOriginal(std::size_t pos) const noexcept {
    // Replacement k starts in parsed() at replaced_[k] + 2k: each one before it added two bytes.
    std::size_t lo = 0;
    std::size_t hi = replaced_.size();
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (replaced_[mid] + 2 * mid < pos) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo > 0 && pos < replaced_[lo - 1] + 2 * (lo - 1) + 3) return replaced_[lo - 1];
    return pos - 2 * lo;
  }

 private:
  void scan();
  // Each returns the position after what it read, or nullopt where scanning stops: at a fault
  // (noted) or at the end of the text inside a string (the parser reports that itself).
  std::optional<std::size_t> scanEscape(std::size_t backslash);
  std::optional<std::size_t> scanUnicodeEscape(std::size_t backslash);
  std::size_t scanNonAscii(std::size_t pos);

  // Copies the caller's bytes up to `end` into the copy, which from now on is the parsed text.
  void copyUpTo(std::size_t end) {
    copy_.append(original_.substr(copied_, end - copied_));
    copied_ = end;
    changed_ = true;
  }

  void noteInvalidEscape(std::size_t pos) {
    fault_ = Fault{pos, describeCharacterAt(original_, pos) + " in string escape"};
  }

  std::string_view original_;
  std::string copy_;
  std::size_t copied_ = 0;
  bool changed_ = false;
  // The offsets in the caller's text of the bytes replaced by U+FFFD, ascending.
  std::vector<std::size_t> replaced_;
  std::optional<Fault> fault_;
  std::size_t longestToken_ = 0;
};

}  // namespace pipette::data::json
