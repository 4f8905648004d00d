#include "cli/lines/record_members.hpp"

#include <cstring>

namespace pipette::cli {
namespace {

bool isSpace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The scan's position in the text and its one-step primitives.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  [[nodiscard]] std::size_t pos() const noexcept { return pos_; }
  [[nodiscard]] bool atEnd() const noexcept { return pos_ >= text_.size(); }
  [[nodiscard]] char peek() const noexcept { return atEnd() ? '\0' : text_[pos_]; }

  void skipSpace() noexcept {
    while (!atEnd() && isSpace(text_[pos_])) ++pos_;
  }

  bool match(char c) noexcept {
    if (peek() != c || atEnd()) return false;
    ++pos_;
    return true;
  }

  // A string from its opening quote to one past its closing one.
  bool skipString() noexcept {
    if (!match('"')) return false;
    const std::size_t start = pos_;
    for (;;) {
      const void* found = std::memchr(text_.data() + pos_, '"', text_.size() - pos_);
      if (found == nullptr) return false;
      const auto quote = static_cast<std::size_t>(static_cast<const char*>(found) - text_.data());
      // The quote ends the string unless an odd number of backslashes stands before it.
      std::size_t backslashes = 0;
      while (quote - backslashes > start && text_[quote - backslashes - 1] == '\\') ++backslashes;
      pos_ = quote + 1;
      if (backslashes % 2 == 0) return true;
    }
  }

  // Any value: a string, an array or object to its matching bracket, or a number or word up to
  // the next delimiter.
  bool skipValue() noexcept {
    const char c = peek();
    if (c == '"') return skipString();
    if (c == '{' || c == '[') return skipNested();
    const std::size_t start = pos_;
    while (!atEnd() && !isSpace(text_[pos_]) && text_[pos_] != ',' && text_[pos_] != '}' &&
           text_[pos_] != ']') {
      ++pos_;
    }
    return pos_ > start;
  }

 private:
  // Brackets counted, strings skipped whole so that their brackets do not count.
  bool skipNested() noexcept {
    std::size_t depth = 0;
    while (!atEnd()) {
      const char c = text_[pos_];
      if (c == '"') {
        if (!skipString()) return false;
        continue;
      }
      ++pos_;
      if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (--depth == 0) return true;
      }
    }
    return false;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

bool scanMembers(std::string_view text, ObjectSpans& spans) {
  spans.members.clear();
  Scanner scan(text);
  scan.skipSpace();
  spans.open = scan.pos();
  if (!scan.match('{')) return false;
  scan.skipSpace();
  if (scan.peek() != '}') {
    for (;;) {
      MemberSpan member{};
      member.keyBegin = scan.pos();
      if (!scan.skipString()) return false;
      member.keyEnd = scan.pos();
      scan.skipSpace();
      if (!scan.match(':')) return false;
      scan.skipSpace();
      member.valueBegin = scan.pos();
      if (!scan.skipValue()) return false;
      member.valueEnd = scan.pos();
      spans.members.push_back(member);
      scan.skipSpace();
      if (!scan.match(',')) break;
      scan.skipSpace();
    }
  }
  spans.close = scan.pos();
  if (!scan.match('}')) return false;
  scan.skipSpace();
  return scan.atEnd();
}

}  // namespace pipette::cli
