#include "cli/serve/sandbox.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace pipette::cli::serve {
namespace {

using Clock = std::chrono::steady_clock;

// The address-space limit breaks the sanitizers, which reserve terabytes of shadow memory.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kLimitAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif
#else
constexpr bool kLimitAddressSpace = true;
#endif

// The address space the process holds now (its threads' stacks, the allocator's arenas), which
// the memory of the work comes on top of; 0 when it cannot be read.
std::size_t addressSpaceNow() {
  const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[64] = {};
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  std::size_t pages = 0;
  for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    pages = pages * 10 + static_cast<std::size_t>(text[i] - '0');
  }
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

void limit(int resource, rlim_t value) {
  const rlimit bound{value, value};
  setrlimit(resource, &bound);
}

// The child: limits itself, does the work and writes its text; never returns.
[[noreturn]] void runChild(int out, const std::function<std::string()>& work,
                           const SandboxLimits& limits) {
  if (kLimitAddressSpace && limits.memoryBytes != 0) {
    limit(RLIMIT_AS, addressSpaceNow() + limits.memoryBytes);
  }
  if (limits.cpuSeconds != 0) limit(RLIMIT_CPU, limits.cpuSeconds);
  int status = 1;
  try {
    const std::string text = work();
    std::size_t written = 0;
    while (written < text.size()) {
      const ssize_t n = write(out, text.data() + written, text.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    status = written == text.size() ? 0 : 1;
  } catch (...) {
    status = 2;
  }
  _exit(status);
}

int reap(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

std::string describeEnd(int status) {
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    if (signal == SIGXCPU) return "the evaluation took too much processor time";
    return std::string("the evaluation ended with signal ") + std::to_string(signal);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 2) return "the evaluation ran out of memory";
  return "the evaluation ended without an answer";
}

}  // namespace

std::shared_mutex& forkGuard() noexcept {
  static std::shared_mutex guard;
  return guard;
}

SandboxOutcome runSandboxed(const std::function<std::string()>& work, const SandboxLimits& limits) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    return {SandboxStatus::kFailed,
            std::string("cannot start the evaluation: ") + std::strerror(errno)};
  }
  std::unique_lock guard(forkGuard());
  const pid_t child = fork();
  if (child != 0) guard.unlock();
  if (child < 0) {
    const int error = errno;
    close(fds[0]);
    close(fds[1]);
    return {SandboxStatus::kFailed,
            std::string("cannot start the evaluation: ") + std::strerror(error)};
  }
  if (child == 0) {
    close(fds[0]);
    runChild(fds[1], work, limits);
  }
  close(fds[1]);

  SandboxOutcome outcome;
  const Clock::time_point end = Clock::now() + limits.deadline;
  char buffer[65536];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) {
      outcome.status = SandboxStatus::kTimedOut;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;  // the deadline, checked above
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      outcome.status = SandboxStatus::kDone;
      break;
    }
    if (outcome.text.size() + static_cast<std::size_t>(n) > limits.maxText) {
      outcome.status = SandboxStatus::kTooLarge;
      break;
    }
    outcome.text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (outcome.status != SandboxStatus::kDone) {
    kill(child, SIGKILL);
    reap(child);
    outcome.text.clear();
    return outcome;
  }
  const int status = reap(child);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return {SandboxStatus::kFailed, describeEnd(status)};
  }
  return outcome;
}

}  // namespace pipette::cli::serve
