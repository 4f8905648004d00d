// writer.hpp: buffered output to a file descriptor.
//
// Internal to the pipette tool. Text gathers in one large buffer and goes out in few write
// calls; the tool's standard output and standard error each have one Writer.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace pipette::cli {

// Buffered writes to one file descriptor, which the Writer does not own.
//
// A write that fails leaves the Writer failed: what is buffered is dropped, later output is
// dropped too, and error() keeps the errno of the failure. closed() tells that the reader went
// away (EPIPE: SIGPIPE must be ignored for that), which the tool treats as a quiet end rather
// than a fault. The destructor flushes what is left.
class Writer {
 public:
  // Output is flushed once `flushAt` bytes are buffered.
  static constexpr std::size_t kDefaultFlushAt = std::size_t{256} << 10;

  explicit Writer(int fd, std::size_t flushAt = kDefaultFlushAt);
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer();

  // The buffer, to append to in place; call maybeFlush() afterwards.
  [[nodiscard]] std::string& buffer() noexcept { return buffer_; }

  // A text this long is written straight after what is buffered, not copied into the buffer.
  static constexpr std::size_t kWriteThrough = std::size_t{1} << 20;

  // Appends `text` and flushes when the buffer is full.
  void append(std::string_view text);
  void maybeFlush() {
    if (buffer_.size() >= flushAt_) flush();
  }

  // Writes everything buffered; false if the Writer has failed, now or before.
  bool flush() { return flushFirst(buffer_.size()); }
  // Writes the first `size` bytes buffered (all, when there are fewer) and keeps the rest, without
  // copying it elsewhere; false if the Writer has failed, now or before.
  bool flushFirst(std::size_t size);

  // Runs before each write of buffered bytes (a progress line takes itself off the terminal).
  void setBeforeWrite(std::function<void()> beforeWrite) { beforeWrite_ = std::move(beforeWrite); }

  [[nodiscard]] bool pending() const noexcept { return !buffer_.empty(); }
  [[nodiscard]] bool failed() const noexcept { return error_ != 0; }
  [[nodiscard]] bool closed() const noexcept;
  [[nodiscard]] int error() const noexcept { return error_; }

 private:
  // Writes `text` to the descriptor, all of it unless the Writer fails.
  void writeAll(std::string_view text);

  int fd_;
  std::size_t flushAt_;
  std::string buffer_;
  std::function<void()> beforeWrite_;
  int error_ = 0;
};

}  // namespace pipette::cli
