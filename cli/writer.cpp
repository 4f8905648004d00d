/*
 * Gathers text up to a threshold, then flush() repeats partial writes until everything is out or
 * an error sticks.
 */
#include "cli/writer.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace pipette::cli {

Writer::Writer(int fd, std::size_t flushAt) : fd_(fd), flushAt_(flushAt) {
  // The spare quarter lets a small append cross the threshold without reallocating: 256 KiB
  // reserves 320 KiB.
  buffer_.reserve(flushAt_ + flushAt_ / 4);
}

Writer::~Writer() {
  flush();
}

void Writer::append(std::string_view text) {
  if (failed()) return;
  buffer_.append(text);
  maybeFlush();
}

bool Writer::flush() {
  if (beforeWrite_ && !buffer_.empty() && !failed()) beforeWrite_();
  std::string_view rest = buffer_;
  while (!rest.empty() && !failed()) {
    const ssize_t n = ::write(fd_, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // A descriptor left non-blocking by another process: wait until it takes more.
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd ready{fd_, POLLOUT, 0};
        if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
      }
      // This may be poll's errno, when the wait itself failed; EIO replaces zero, which failed()
      // would read as success.
      error_ = errno == 0 ? EIO : errno;
    } else if (n == 0) {
      error_ = EIO;
    } else {
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  buffer_.clear();
  return !failed();
}

bool Writer::closed() const noexcept {
  return error_ == EPIPE;
}

}  // namespace pipette::cli
