// byte_source.hpp: the bytes of an input, as the line reader takes them.
//
// Internal to the pipette tool. A ByteSource hands out the bytes of one input in pieces: a file
// descriptor's as they are (FdSource), or those of a compressed stream decoded
// (gzip_source.hpp). The line reader asks wouldBlock() before each read, so that it can flush the
// output buffered so far while the producer of the input is still at work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pipette::cli {

class ByteSource {
 public:
  ByteSource() = default;
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;
  virtual ~ByteSource() = default;

  // Reads up to `size` bytes into `into` and returns how many: at least 1, or 0 when none could
  // be had this time (at the end of the input, see atEnd(); or a decoder that took input without
  // giving bytes yet: read again), or -1 when the input failed (see errorText()). Waits for the
  // input when it has to.
  virtual std::ptrdiff_t read(char* into, std::size_t size) = 0;
  [[nodiscard]] virtual bool atEnd() const noexcept = 0;
  // Whether the next read might wait for the producer of the input.
  [[nodiscard]] virtual bool wouldBlock() const = 0;
  // What went wrong, in a few words ("Is a directory", "gzip: unexpected end of data"), once
  // read has returned -1.
  [[nodiscard]] virtual std::string errorText() const = 0;
};

// The bytes of a file descriptor, which it does not own. Bytes handed to prepend() come first.
class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd) noexcept : fd_(fd) {}

  std::ptrdiff_t read(char* into, std::size_t size) override;
  [[nodiscard]] bool atEnd() const noexcept override { return eof_ && pending_.empty(); }
  [[nodiscard]] bool wouldBlock() const override;
  [[nodiscard]] std::string errorText() const override;

  // Reads up to `size` bytes into `into` as read() does, straight from the descriptor, so that
  // the caller can look at the start of the input; prepend() gives them back.
  std::ptrdiff_t readRaw(char* into, std::size_t size);
  void prepend(std::string bytes) { pending_ = std::move(bytes) + pending_; }

  // The errno of the failed read, or 0.
  [[nodiscard]] int error() const noexcept { return error_; }
  // The bytes read from the descriptor so far.
  [[nodiscard]] std::uint64_t bytesRead() const noexcept { return bytesRead_; }

 private:
  int fd_;
  std::string pending_;
  bool eof_ = false;
  int error_ = 0;
  std::uint64_t bytesRead_ = 0;
};

}  // namespace pipette::cli
