// write_line.hpp: one line to standard output in one write.
//
// Internal to pipette, not part of the public interface: the driver and the benchmarks' floor
// program write their lines the same way, so that the two are compared fairly.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace pipette::cmd {

// Writes all of `line` to standard output, one write call unless the system takes less; returns
// false when standard output is closed or fails (with SIGPIPE ignored, a closed pipe is EPIPE).
inline bool writeLine(std::string_view line) {
  while (!line.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, line.data(), line.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    line.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace pipette::cmd
