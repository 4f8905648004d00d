/*
 * Gathers text in a buffer and writes it out in order, retrying short and interrupted writes. Both
 * flushFirst and the direct path of append end in writeAll, the one place that sets the error;
 * once it is set, the others drop their output.
 */
#include "cli/writer.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pipette::cli {

Writer::Writer(int fd, std::size_t flushAt) : fd_(fd), flushAt_(flushAt) {
  // The spare quarter lets an append cross the flush mark without reallocating: 320 KiB are
  // reserved for the default 256 KiB.
  buffer_.reserve(flushAt_ + flushAt_ / 4);
}

Writer::~Writer() {
  flush();
}

void Writer::append(std::string_view text) {
  if (failed()) return;
  if (text.size() >= kWriteThrough) {
    flush();
    if (beforeWrite_ && !failed()) beforeWrite_();
    writeAll(text);
    return;
  }
  buffer_.append(text);
  maybeFlush();
}

bool Writer::flushFirst(std::size_t size) {
  size = std::min(size, buffer_.size());
  if (beforeWrite_ && size > 0 && !failed()) beforeWrite_();
  writeAll(std::string_view(buffer_).substr(0, size));
  if (failed()) {
    buffer_.clear();
  } else {
    buffer_.erase(0, size);
  }
  return !failed();
}

void Writer::writeAll(std::string_view text) {
  while (!text.empty() && !failed()) {
    const ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // A descriptor left non-blocking by another process: wait until it takes more.
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd ready{fd_, POLLOUT, 0};
        if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
      }
      error_ = errno == 0 ? EIO : errno;
    } else if (n == 0) {
      // A write that takes nothing counts as a failure, or this loop would never end.
      error_ = EIO;
    } else {
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }
}

bool Writer::closed() const noexcept {
  return error_ == EPIPE;
}

}  // namespace pipette::cli
