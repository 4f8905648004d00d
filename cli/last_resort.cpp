#include "cli/last_resort.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <exception>
#include <string_view>

#include "cli/exit_status.hpp"
#include "pipette/base/out_of_memory.hpp"

namespace pipette::cli {
namespace {

// Writes all of `text`, as far as the descriptor takes it; there is no one to tell otherwise.
void writeAll(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Writes `what` with each byte that is not printable ASCII as '?', through a small stack buffer.
void writePrintable(int fd, std::string_view what) noexcept {
  char piece[256];
  while (!what.empty()) {
    std::size_t n = 0;
    for (; n < sizeof piece && n < what.size(); ++n) {
      const auto byte = static_cast<unsigned char>(what[n]);
      piece[n] = byte >= 0x20 && byte < 0x7F ? what[n] : '?';
    }
    writeAll(fd, std::string_view(piece, n));
    what.remove_prefix(n);
  }
}

}  // namespace

int reportUncaught(int fd) noexcept {
  if (base::handlingOutOfMemory()) {
    writeAll(fd, "pipette: out of memory\n");
    return kExitTrouble;
  }
  try {
    throw;
  } catch (const std::exception& e) {
    writeAll(fd, "pipette: internal error: ");
    writePrintable(fd, e.what());
    writeAll(fd, "\n");
  } catch (...) {
    writeAll(fd, "pipette: internal error\n");
  }
  return kExitTrouble;
}

namespace {

[[noreturn]] void terminateCleanly() noexcept {
  if (std::current_exception() != nullptr) {
    try {
      throw;
    } catch (...) {
      (void)reportUncaught(STDERR_FILENO);
    }
  } else {
    writeAll(STDERR_FILENO, "pipette: out of memory\n");
  }
  ::_exit(kExitTrouble);
}

}  // namespace

void endOnTerminate() noexcept {
  std::set_terminate(terminateCleanly);
}

}  // namespace pipette::cli
