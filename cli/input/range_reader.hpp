// range_reader.hpp: the lines of a regular file that start in a range of its bytes.
//
// Internal to the pipette tool. A regular file can be cut into ranges of bytes that threads read
// on their own (pread into a buffer of the thread's), so that its bytes go straight to the core
// that works on them. The lines of a range are those that start in it: a line starts at the first
// byte of the input (`begin` of the file: past a byte order mark) and after each line feed, as long
// as a byte is there. The last of them may run on past the range: it is read up to its line feed
// or the end of the file, up to the line limit. A longer line is handed out dropped (kTooLong), and
// so is one that memory cannot hold (kOutOfMemory), as LineReader hands them out, without its bytes
// kept. So every line belongs to exactly one range, and the ranges [b, b + n), [b + n, b + 2n), ...
// read in order give the lines that LineReader gives, with the same texts, dropped lines and
// count, whatever n (REQUIRES: at most the limit and a byte).
//
// A file that changes while it is read gives each range what it held when the range was read:
// bytes appended after the end that a range saw are not read, and the range says where the file
// ended for it (`final`), so that the ranges after it can be left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cli/input/line_reader.hpp"

namespace pipette::cli {

// A range of a file's bytes, [begin, end), and where the file's lines begin.
struct FileRange {
  std::uint64_t fileBegin = 0;  // the first byte of the input
  std::uint64_t begin = 0;      // at least fileBegin
  std::uint64_t end = 0;        // beyond begin
};

// The lines of a range, as read.
struct RangeLines {
  // The whole lines kept, each with its line feed but perhaps the last (at the end of the file);
  // `count` of them, perhaps none. Views into the caller's buffer, with LineReader::kPadding
  // readable bytes after them.
  Lines kept;
  // One line after them that was not kept (its text is empty), or kNo.
  Dropped dropped = Dropped::kNo;
  // The file ended within what was read of the range's lines: no line starts after them. Ranges
  // after this one have nothing to read (unless the file grew since).
  bool final = false;
  // Where the file ended when `final`, or how far it was read otherwise.
  std::uint64_t reached = 0;
  // The errno of a read that failed (the lines before the one it was reading are kept; `final`).
  int error = 0;

  // The lines of the range, the dropped one included.
  [[nodiscard]] std::uint64_t count() const noexcept {
    return kept.count + (dropped != Dropped::kNo ? 1 : 0);
  }
};

// Bytes read past the end of a range with it, in which the last line usually ends.
inline constexpr std::size_t kRangeLookahead = std::size_t{4} << 10;

// Reads the lines of `range` of the regular file `fd` into `buffer` (grown as needed, never
// shrunk: see keepRangeBuffer) and returns them; a line longer than `maxLineSize` is dropped.
// Throws std::bad_alloc when memory runs out for the range's own bytes (not for a long line,
// which is dropped).
[[nodiscard]] RangeLines readRangeLines(int fd, const FileRange& range, std::size_t maxLineSize,
                                        std::vector<char>& buffer);

// Gives back the memory of `buffer` when a long line made it grow well beyond `usual` bytes.
void keepRangeBuffer(std::vector<char>& buffer, std::size_t usual) noexcept;

}  // namespace pipette::cli
