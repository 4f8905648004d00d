#include "pipette/data/text/word_wrap.hpp"

#include <cstddef>
#include <limits>

#include "pipette/base/utf8.hpp"
#include "pipette/data/text/unicode.hpp"

namespace pipette::data {
namespace {

// U+FFFD in UTF-8: what an invalid byte is written as.
constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";

// A buffer that keeps only its length: the measuring pass of wordWrapSize runs the same steps as
// wordWrap over these. The length saturates at UINT64_MAX.
class ByteCount {
 public:
  void append(std::string_view bytes) noexcept { add(bytes.size()); }
  void append(const ByteCount& other) noexcept { add(other.size_); }
  void clear() noexcept { size_ = 0; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] std::uint64_t size() const noexcept { return size_; }

 private:
  void add(std::uint64_t n) noexcept {
    size_ = n > std::numeric_limits<std::uint64_t>::max() - size_
                ? std::numeric_limits<std::uint64_t>::max()
                : size_ + n;
  }

  std::uint64_t size_ = 0;
};

// The steps of the word wrap over one kind of buffer (std::string to build the result, ByteCount
// to measure it). Each member function is one step of the walk.
template <class Buffer>
class WordWrapper {
 public:
  WordWrapper(std::uint64_t width, std::string_view br, Buffer& out) noexcept
      : width_(width), br_(br), out_(out) {}

  void wrap(std::string_view str) {
    std::size_t pos = 0;
    while (pos < str.size()) {
      const base::Utf8Char ch = base::decodeUtf8(str, pos);
      const std::string_view bytes = ch.valid ? str.substr(pos, ch.size) : kReplacementBytes;
      if (ch.code == U'\n') {
        lineFeed();
      } else if (isWhiteSpace(ch.code)) {
        whiteSpace(bytes);
      } else {
        wordCharacter(bytes);
      }
      pos += ch.size;
    }
    finish();
  }

 private:
  void lineFeed() {
    if (wordbuf_.empty()) {
      appendSpaceIfItFits();
    } else {
      flush();
    }
    out_.append(std::string_view("\n"));
    current_ = 0;
  }

  void whiteSpace(std::string_view bytes) {
    if (!wordbuf_.empty()) {
      current_ += spacebuf_.size() + wordbuf_.size();
      flush();
    }
    spacebuf_.append(bytes);
  }

  // The word goes on growing after a break; the second condition keeps a word that is as long
  // as the line or longer from taking a second break.
  void wordCharacter(std::string_view bytes) {
    wordbuf_.append(bytes);
    const std::uint64_t wordLength = wordbuf_.size();
    if (current_ + spacebuf_.size() + wordLength > width_ && wordLength < width_) {
      out_.append(br_);
      spacebuf_.clear();
      current_ = 0;
    }
  }

  void finish() {
    if (wordbuf_.empty()) {
      appendSpaceIfItFits();
    } else {
      flush();
    }
  }

  // White space at the end of a line is written only if it fits within the width.
  void appendSpaceIfItFits() {
    if (current_ + spacebuf_.size() <= width_) out_.append(spacebuf_);
    spacebuf_.clear();
  }

  void flush() {
    out_.append(spacebuf_);
    out_.append(wordbuf_);
    spacebuf_.clear();
    wordbuf_.clear();
  }

  const std::uint64_t width_;
  const std::string_view br_;
  Buffer& out_;
  std::uint64_t current_ = 0;
  Buffer spacebuf_;
  Buffer wordbuf_;
};

}  // namespace

std::string wordWrap(std::string_view str, std::uint64_t width, std::string_view br) {
  std::string out;
  out.reserve(str.size());
  WordWrapper<std::string>(width, br, out).wrap(str);
  return out;
}

std::uint64_t wordWrapSize(std::string_view str, std::uint64_t width,
                           std::string_view br) noexcept {
  ByteCount out;
  WordWrapper<ByteCount>(width, br, out).wrap(str);
  return out.size();
}

}  // namespace pipette::data
