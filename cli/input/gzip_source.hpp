// gzip_source.hpp: the bytes of a gzip stream, decompressed as they are read.
//
// Internal to the pipette tool. A GzipSource reads compressed bytes from another source and hands
// out what they decompress to, through zlib, in memory bounded by its two buffers whatever the
// input's size. Several gzip members one after another (as `cat a.gz b.gz` makes) read as one
// stream, and zero bytes after the last member (the padding a tape or a block device leaves)
// are no data. The input fails with "gzip: MESSAGE" on data that is not gzip or is damaged (zlib's
// message: "gzip: incorrect header check", "gzip: invalid distance too far back", ...), with
// "gzip: unexpected end of data" when the input ends inside a member, with "gzip: data after the
// zero padding" when anything but zero bytes follows the padding, and with "out of memory";
// the bytes decompressed before the fault have been handed out. An empty input is an empty
// stream. A UTF-8 byte order mark at the start of the text is skipped, as it is at the start of
// a file; only there, not at the start of each member: writers that compress in blocks make a
// member of each, and a block may begin inside a text.
#pragma once

#include <memory>
#include <string>

#include "cli/input/byte_source.hpp"

namespace pipette::cli {

class GzipSource final : public ByteSource {
 public:
  // Reads from `compressed`, which must outlive it.
  explicit GzipSource(ByteSource& compressed);
  ~GzipSource() override;

  std::ptrdiff_t read(char* into, std::size_t size) override;
  [[nodiscard]] bool atEnd() const noexcept override { return done_; }
  [[nodiscard]] bool wouldBlock() const override;
  [[nodiscard]] std::string errorText() const override { return error_; }

 private:
  struct Stream;
  std::ptrdiff_t fail(std::string message);
  // Decompresses up to `size` bytes into `into`, as read() hands them out.
  std::ptrdiff_t inflateInto(char* into, std::size_t size);
  // Reads the first bytes of the text into head_, without a byte order mark; false, until read
  // again, when they are not all there yet; -1 when the input failed.
  std::ptrdiff_t readHead();
  // Reads more compressed bytes when all given so far are used; false on a failure.
  bool refill();
  // Takes the zero bytes at the start of the compressed bytes given so far, after a member;
  // false when another byte follows them.
  bool skipPadding();

  ByteSource& compressed_;
  std::unique_ptr<Stream> stream_;
  std::string input_;
  bool inMember_ = false;      // bytes of a member have been taken since its start
  bool membersEnded_ = false;  // a member has ended
  bool padding_ = false;       // zero bytes after the last member have been taken
  bool done_ = false;
  bool headRead_ = false;  // the start of the text has been looked at
  std::string head_;       // the bytes of that start not handed out yet
  std::string error_;
};

}  // namespace pipette::cli
