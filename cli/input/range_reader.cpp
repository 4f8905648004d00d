#include "cli/input/range_reader.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

namespace pipette::cli {
namespace {

constexpr std::size_t kPadding = LineReader::kPadding;
// The first read past the lookahead for a line still not ended; each one after reads as much as
// the line has so far.
constexpr std::size_t kFirstExtension = std::size_t{64} << 10;

// Reads up to `size` bytes at `offset` into `into` and returns how many: fewer only at the end of
// the file; -1 when a read fails (errno says why).
std::ptrdiff_t readAt(int fd, char* into, std::size_t size, std::uint64_t offset) noexcept {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, into + got, size - got, static_cast<off_t>(offset + got));
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      return -1;
    }
  }
  return static_cast<std::ptrdiff_t>(got);
}

// The first byte of the last line that starts in [start, end) of `data`, where one starts at
// `start`.
std::size_t lastLineStart(const char* data, std::size_t start, std::size_t end) noexcept {
  if (end - start < 2) return start;
  const void* feed = ::memrchr(data + start, '\n', end - 1 - start);
  return feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(feed) - data) + 1
                         : start;
}

// The reading of one range: the bytes read so far, from `from` on, in `buffer`.
class RangeRead {
 public:
  RangeRead(int fd, std::uint64_t from, std::vector<char>& buffer, std::size_t maxLineSize)
      : fd_(fd), from_(from), buffer_(buffer), maxLineSize_(maxLineSize) {}

  // Reads `want` bytes from the start; false when the read fails.
  bool readFirst(std::size_t want) {
    if (buffer_.size() < want + kPadding) buffer_.resize(want + kPadding);
    const std::ptrdiff_t got = readAt(fd_, buffer_.data(), want, from_);
    if (got < 0) return fail();
    size_ = static_cast<std::size_t>(got);
    atEnd_ = size_ < want;
    return true;
  }

  // The lines from `start` to the one that holds byte `last`, whose end is read as far as it
  // takes. REQUIRES: a line starts at `start`, start <= last < size().
  void takeLines(std::size_t start, std::size_t last, RangeLines& lines) {
    std::size_t scanned = last;  // bytes before this hold no line feed of the last line
    for (;;) {
      const void* feed = std::memchr(buffer_.data() + scanned, '\n', size_ - scanned);
      if (feed != nullptr) {
        const auto at = static_cast<std::size_t>(static_cast<const char*>(feed) - buffer_.data());
        return keep(start, last, at + 1, at, lines);
      }
      if (atEnd_) return keep(start, last, size_, size_, lines);
      scanned = size_;
      // Read on for the line's end, but never more than the limit and a byte of it.
      const std::size_t lineStart = lastLineStart(buffer_.data(), start, last + 1);
      if (size_ - lineStart > maxLineSize_) return drop(start, lineStart, Dropped::kTooLong, lines);
      if (!readMore(lineStart)) {
        if (error_ != 0) return keepBefore(start, lineStart, lines);
        return drop(start, lineStart, Dropped::kOutOfMemory, lines);
      }
    }
  }

  [[nodiscard]] const char* data() const noexcept { return buffer_.data(); }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool atEnd() const noexcept { return atEnd_; }
  [[nodiscard]] int error() const noexcept { return error_; }
  [[nodiscard]] std::uint64_t reached() const noexcept { return from_ + size_; }

 private:
  bool fail() noexcept {
    error_ = errno;
    return false;
  }

  // Appends the next bytes of the file, for the line at `lineStart`; false when the read fails
  // (error() set) or memory runs out.
  bool readMore(std::size_t lineStart) {
    const std::size_t most = lineStart + maxLineSize_ + 1 - size_;  // > 0: see takeLines
    const std::size_t block = std::min(std::max(kFirstExtension, size_ - lineStart), most);
    if (buffer_.size() < size_ + block + kPadding) {
      try {
        const std::size_t whole = lineStart + maxLineSize_ + 1 + kPadding;  // the longest line
        buffer_.resize(std::max(size_ + block + kPadding, std::min(buffer_.size() * 2, whole)));
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
    const std::ptrdiff_t got = readAt(fd_, buffer_.data() + size_, block, from_ + size_);
    if (got < 0) return fail();
    size_ += static_cast<std::size_t>(got);
    atEnd_ = static_cast<std::size_t>(got) < block;
    return true;
  }

  // Keeps the lines [start, stop), the last one (which holds byte `last`) ending at `lineEnd`
  // (its line feed, or the end of the file), unless that one is too long.
  void keep(std::size_t start, std::size_t last, std::size_t stop, std::size_t lineEnd,
            RangeLines& lines) {
    if (lineEnd - start > maxLineSize_) {
      const std::size_t lineStart = lastLineStart(buffer_.data(), start, last + 1);
      if (lineEnd - lineStart > maxLineSize_) {
        lines.final = atEnd_ && stop == size_;
        return drop(start, lineStart, Dropped::kTooLong, lines);
      }
    }
    const std::string_view text(buffer_.data() + start, stop - start);
    lines.kept = {text, countLineFeeds(text) + (text.back() != '\n' ? 1 : 0), Dropped::kNo};
    lines.final = atEnd_ && stop == size_;
  }

  // Keeps the whole lines [start, lineStart) and drops the one at `lineStart`.
  void drop(std::size_t start, std::size_t lineStart, Dropped reason, RangeLines& lines) {
    keepBefore(start, lineStart, lines);
    lines.dropped = reason;
  }

  void keepBefore(std::size_t start, std::size_t lineStart, RangeLines& lines) {
    const std::string_view text(buffer_.data() + start, lineStart - start);
    lines.kept = {text, countLineFeeds(text), Dropped::kNo};
  }

  int fd_;
  std::uint64_t from_;
  std::vector<char>& buffer_;
  std::size_t maxLineSize_;
  std::size_t size_ = 0;
  bool atEnd_ = false;
  int error_ = 0;
};

}  // namespace

RangeLines readRangeLines(int fd, const FileRange& range, std::size_t maxLineSize,
                          std::vector<char>& buffer) {
  RangeLines lines;
  // The byte before the range tells whether a line starts at its first byte.
  const bool atFileBegin = range.begin == range.fileBegin;
  const std::uint64_t from = atFileBegin ? range.begin : range.begin - 1;
  const auto rangeEnd = static_cast<std::size_t>(range.end - from);  // in the buffer
  RangeRead read(fd, from, buffer, maxLineSize);
  if (!read.readFirst(rangeEnd + kRangeLookahead)) {
    lines.error = read.error();
    lines.final = true;
    lines.reached = from;
    return lines;
  }
  const std::size_t inRange = std::min(read.size(), rangeEnd);
  std::size_t start = 0;
  if (!atFileBegin) {
    // After the first line feed from the byte before the range, if it is in the range.
    const void* feed = inRange > 1 ? std::memchr(read.data(), '\n', inRange - 1) : nullptr;
    start = feed != nullptr
                ? static_cast<std::size_t>(static_cast<const char*>(feed) - read.data()) + 1
                : inRange;
  }
  if (start >= inRange) {
    // No line starts in the range: it is inside a long one, or past the end of the file.
    lines.final = read.atEnd() && read.size() <= rangeEnd;
    lines.reached = read.reached();
    return lines;
  }
  read.takeLines(start, inRange - 1, lines);
  lines.error = read.error();
  if (lines.error != 0) lines.final = true;
  lines.reached = read.reached();
  return lines;
}

void keepRangeBuffer(std::vector<char>& buffer, std::size_t usual) noexcept {
  if (buffer.size() > 2 * usual) std::vector<char>().swap(buffer);
}

}  // namespace pipette::cli
