// line_reader.hpp: the lines of an input, read in large blocks.
//
// Internal to the pipette tool. A LineReader reads a ByteSource (byte_source.hpp: a file
// descriptor, or a decompressed stream) in blocks of at least kBlockSize bytes into one buffer that
// it reuses, and hands out each line as a view into that buffer, without its line feed. A last line
// without a line feed is a line too. Lines may hold any bytes, NUL included.
//
// Limits. The buffer grows to hold a line as long as the limit (`maxLineSize`, 1 GiB for the
// tool) and never beyond it, whatever memory is free. A line longer than the limit is not kept,
// nor one that the buffer cannot grow to hold because memory runs out: it is handed out as soon as
// that is known, empty and marked with the reason, so that the caller can report it and stay
// aligned, and the next call skips the rest of its bytes up to the next line feed without keeping
// them (an endless line, such as /dev/zero, is reported once and then read on for ever). A line
// dropped so gives the buffer's memory back for the lines that follow.
//
// Before a read that might wait for input, and before it skips the rest of a line dropped, the
// reader calls the caller's hook, so that output buffered so far (and the report of the line
// dropped) can go out while the producer of the input is still at work.
//
// At least kPadding bytes after the end of every line handed out can be read (whatever they
// hold), so that a parser that reads ahead in blocks may take the line where it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "cli/input/byte_source.hpp"
#include "pipette/data/limits.hpp"

namespace pipette::cli {

// Why a line was not kept.
enum class Dropped {
  kNo,           // the line is kept: its text is there
  kTooLong,      // longer than the limit
  kOutOfMemory,  // no memory to hold it
};

struct Line {
  std::string_view text;  // valid until the next call of next(); empty for a dropped line
  Dropped dropped = Dropped::kNo;
};

// Lines handed out together (LineReader::nextLines).
struct Lines {
  // Whole lines, each with its line feed but perhaps the last (the input's last line, or a line
  // handed out alone); valid until the next call. Empty for a dropped line.
  std::string_view text;
  std::uint64_t count = 0;         // the lines in `text`: at least 1
  Dropped dropped = Dropped::kNo;  // a dropped line comes alone
};

// Whether a line is blank: empty, or spaces, tabs and carriage returns only.
// Inline: it runs for every line, and a record's line is seen not to be blank at its first byte.
[[nodiscard]] inline bool isBlankLine(std::string_view text) noexcept {
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\r') return false;
  }
  return true;
}

// The line feeds in `text`.
[[nodiscard]] std::uint64_t countLineFeeds(std::string_view text) noexcept;

// Calls `each(line, i)` for the lines of `lines` in order, i counting them from 0, each line as
// next() would have handed it out; stops early when `each` returns false.
template <class Each>
void forEachLine(const Lines& lines, Each&& each) {
  const char* at = lines.text.data();
  const char* const end = at + lines.text.size();
  Line line;
  line.dropped = lines.dropped;
  for (std::uint64_t i = 0; i < lines.count; ++i) {
    // Each line up to its line feed; the last may have none. No search of no bytes: the text of
    // a line that memory could not hold is empty, and may have no bytes at all behind it.
    const void* const feed =
        at == end ? nullptr : std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    const char* const lineEnd = feed != nullptr ? static_cast<const char*>(feed) : end;
    line.text = std::string_view(at, static_cast<std::size_t>(lineEnd - at));
    at = feed != nullptr ? lineEnd + 1 : end;
    if (!each(static_cast<const Line&>(line), i)) return;
  }
}

class LineReader {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;
  static constexpr std::size_t kPadding = 64;
  static constexpr std::size_t kMaxLineSize = data::kMaxResultSize;

  // Reads `source`, which must outlive it. `beforeWait` runs before a read that would block.
  LineReader(ByteSource& source, std::function<void()> beforeWait,
             std::size_t maxLineSize = kMaxLineSize);

  // The next line; false at the end of the input or on a read error (see failed()). Throws only
  // what `beforeWait` throws: a line that memory cannot hold is handed out dropped. After a read
  // error the bytes of an unfinished line are not handed out.
  [[nodiscard]] bool next(Line& line);

  // The next lines, as next() would hand them out one by one: when whole lines are buffered,
  // as many of them as fit in `most` bytes (at least one) at once; otherwise the next line
  // alone, as next() gives it. False as next() returns false.
  [[nodiscard]] bool nextLines(Lines& lines, std::size_t most);

  // Replaces the hook that runs before a read that would block.
  void setBeforeWait(std::function<void()> beforeWait) { beforeWait_ = std::move(beforeWait); }

  // The bytes the buffer holds now: at most the limit, a byte and the padding once it has grown.
  [[nodiscard]] std::size_t bufferSize() const noexcept { return buffer_.size(); }

  // Whether a read failed (the source's errorText() says why).
  [[nodiscard]] bool failed() const noexcept { return failed_; }

 private:
  // Sets `line` to the current line, which ends at `lineEnd`.
  void handOut(Line& line, std::size_t lineEnd);
  // Moves the unfinished line to the front of the buffer and makes room for a block after it,
  // growing the buffer up to the limit; false when memory runs out.
  bool makeRoom();
  // Hands out the current line as dropped for `reason`, drops the bytes read of it and marks the
  // rest of it for skipping.
  void dropLine(Line& line, Dropped reason);
  // Skips the bytes up to and including the line feed that ends a line dropped; false when the
  // input ends (or fails) first.
  bool skipRest();
  // Reads into the room after the unread bytes; false at the end of the input or on an error.
  bool readBlock();

  ByteSource& source_;
  std::function<void()> beforeWait_;
  std::size_t maxLineSize_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // the first byte of the current line
  std::size_t scan_ = 0;   // bytes before this hold no line feed
  std::size_t end_ = 0;    // the end of the bytes read
  bool skipping_ = false;  // the line handed out last was dropped: its rest is still to skip
  bool eof_ = false;
  bool failed_ = false;
};

}  // namespace pipette::cli
