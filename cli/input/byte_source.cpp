/*
 * Reads a file descriptor, handing out bytes given back through prepend() before fresh ones. The
 * end and a failure are both remembered, so after either the descriptor is not read again.
 * wouldBlock() only looks, and takes no bytes.
 */
#include "cli/input/byte_source.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pipette::cli {

std::ptrdiff_t FdSource::read(char* into, std::size_t size) {
  if (!pending_.empty()) {
    const std::size_t n = std::min(size, pending_.size());
    std::memcpy(into, pending_.data(), n);
    pending_.erase(0, n);
    return static_cast<std::ptrdiff_t>(n);
  }
  return readRaw(into, size);
}

std::ptrdiff_t FdSource::readRaw(char* into, std::size_t size) {
  if (error_ != 0) return -1;
  if (eof_ || size == 0) return 0;
  for (;;) {
    const ssize_t n = ::read(fd_, into, size);
    if (n > 0) {
      bytesRead_ += static_cast<std::uint64_t>(n);
      return n;
    }
    if (n == 0) {
      eof_ = true;
      return 0;
    }
    // A signal came before any byte was read, which is no failure of the input.
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A descriptor left non-blocking by another process: wait for it.
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    error_ = errno;
    return -1;
  }
}

bool FdSource::wouldBlock() const {
  if (!pending_.empty() || eof_) return false;
  pollfd ready{fd_, POLLIN, 0};
  int n = 0;
  do {
    n = ::poll(&ready, 1, 0);
  } while (n < 0 && errno == EINTR);
  // Only a poll that times out at once counts as blocking; if poll itself fails, the next read
  // goes ahead and reports what is wrong.
  return n == 0;
}

std::string FdSource::errorText() const {
  return std::strerror(error_);
}

}  // namespace pipette::cli
