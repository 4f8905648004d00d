#include "cli/serve/fork_helper.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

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

// How long the helper tries to tell the server how a child ended, when the socket is full.
constexpr std::chrono::seconds kEndNoteTries{2};

// The process is killed when the one that forked it ends; it ends at once when that happened
// before this call.
void endWithParent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
}

void nameProcess(const char* name) {
  prctl(PR_SET_NAME, name);
}

// The address space the process holds now, which the memory of the work comes on top of; 0 when
// it cannot be read.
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

bool sendAll(int fd, char tag, std::string_view text) {
  std::string message;
  message.reserve(kMessageBytes);
  do {
    const std::size_t piece = std::min(text.size(), kMessageBytes - 1);
    message.assign(1, tag).append(text.substr(0, piece));
    text.remove_prefix(piece);
    ssize_t n;
    do {
      n = send(fd, message.data(), message.size(), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(message.size())) return false;
  } while (!text.empty());
  return true;
}

// One evaluation: reads the request until the server shuts its side, limits itself, does the
// work and sends the answer. Never returns.
[[noreturn]] void runChild(int socket, pid_t helper, SandboxWork work,
                           const SandboxLimits& limits) {
  endWithParent(helper);
  nameProcess("pipette-eval");
  signal(SIGCHLD, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigaddset(&none, SIGCHLD);
  sigprocmask(SIG_UNBLOCK, &none, nullptr);
  if (kLimitAddressSpace && limits.memoryBytes != 0) {
    limit(RLIMIT_AS, addressSpaceNow() + limits.memoryBytes);
  }
  if (limits.cpuSeconds != 0) limit(RLIMIT_CPU, limits.cpuSeconds);
  int status = 1;
  try {
    std::string request;
    std::vector<char> buffer(kMessageBytes);
    for (;;) {
      const ssize_t n = recv(socket, buffer.data(), buffer.size(), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) _exit(1);
      if (n == 0) break;
      request.append(buffer.data(), static_cast<std::size_t>(n));
    }
    const std::string answer = work(request);
    status = sendAll(socket, kData, answer) && sendAll(socket, kFinished, {}) ? 0 : 1;
  } catch (...) {
    status = 2;  // out of memory: nothing else is thrown
  }
  _exit(status);
}

struct Child {
  pid_t pid;
  int socket;
  Clock::time_point end;
  bool killed = false;
};

// An EndNote the helper could not send yet (the server has not read the answer before it).
struct Note {
  int socket;
  EndNote note;
  Clock::time_point giveUp;
};

void onChild(int) {}

class Helper {
 public:
  Helper(int control, SandboxWork work, const SandboxLimits& limits)
      : control_(control), work_(work), limits_(limits) {}

  [[noreturn]] void run() {
    // SIGCHLD is taken only while the helper waits in ppoll, which it then wakes.
    struct sigaction action {};
    action.sa_handler = onChild;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NOCLDSTOP;
    sigaction(SIGCHLD, &action, nullptr);
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigset_t waiting;
    sigprocmask(SIG_BLOCK, &child, &waiting);
    sigdelset(&waiting, SIGCHLD);
    std::vector<pollfd> polled;
    for (;;) {
      reap();
      const Clock::time_point now = Clock::now();
      for (Child& c : children_) {
        if (!c.killed && (now >= c.end || control_ < 0)) {
          kill(c.pid, SIGKILL);
          c.killed = true;
        }
      }
      sendNotes(now);
      if (control_ < 0 && children_.empty()) _exit(0);
      std::optional<Clock::time_point> wake;
      for (const Child& c : children_) {
        if (!c.killed) wake = std::min(wake.value_or(c.end), c.end);
      }
      polled.clear();
      if (control_ >= 0) polled.push_back({control_, POLLIN, 0});
      for (const Note& n : notes_) {
        polled.push_back({n.socket, POLLOUT, 0});
        wake = std::min(wake.value_or(n.giveUp), n.giveUp);
      }
      timespec timeout{};
      if (wake) {
        const auto left = std::max(Clock::duration::zero(), *wake - now);
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        timeout.tv_sec = seconds.count();
        timeout.tv_nsec =
            std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count();
      }
      const int ready = ppoll(polled.data(), polled.size(), wake ? &timeout : nullptr, &waiting);
      if (ready > 0 && control_ >= 0 && polled[0].revents != 0) receive();
    }
  }

 private:
  // Takes one request off the control socket and forks its child; closes the control socket
  // when the server did.
  void receive() {
    char tag = 0;
    iovec part{&tag, 1};
    alignas(cmsghdr) char room[CMSG_SPACE(4 * sizeof(int))];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = room;
    message.msg_controllen = sizeof room;
    const ssize_t n = recvmsg(control_, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      close(control_);
      control_ = -1;
      return;
    }
    std::vector<int> sockets;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
      const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (std::size_t i = 0; i < count; ++i) {
        int fd;
        std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
        sockets.push_back(fd);
      }
    }
    // One socket a request: any other is not ours to keep.
    for (std::size_t i = 1; i < sockets.size(); ++i) close(sockets[i]);
    if (!sockets.empty()) start(sockets[0]);
  }

  void start(int socket) {
    const pid_t helper = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      close(control_);
      for (const Child& c : children_) close(c.socket);
      for (const Note& n : notes_) close(n.socket);
      runChild(socket, helper, work_, limits_);
    }
    const Clock::time_point now = Clock::now();
    if (pid < 0) {
      notes_.push_back({socket, {EndNote::kNotStarted, errno}, now + kEndNoteTries});
      return;
    }
    children_.push_back({pid, socket, now + limits_.deadline});
  }

  // Reaps every child that ended: one that did not end with its answer gets a note.
  void reap() {
    int status = 0;
    pid_t pid;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
      const auto c = std::find_if(children_.begin(), children_.end(),
                                  [pid](const Child& child) { return child.pid == pid; });
      if (c == children_.end()) continue;
      const bool timedOut = c->killed && Clock::now() >= c->end;
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        close(c->socket);
      } else {
        EndNote note;
        if (timedOut) {
          note = {EndNote::kTimedOut, 0};
        } else if (WIFSIGNALED(status)) {
          note = {EndNote::kSignaled, WTERMSIG(status)};
        } else {
          note = {EndNote::kExited, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
        }
        notes_.push_back({c->socket, note, Clock::now() + kEndNoteTries});
      }
      children_.erase(c);
    }
  }

  void sendNotes(Clock::time_point now) {
    std::erase_if(notes_, [now](const Note& n) {
      char message[1 + sizeof(EndNote)];
      message[0] = kEnded;
      std::memcpy(message + 1, &n.note, sizeof(EndNote));
      const ssize_t sent = send(n.socket, message, sizeof message, MSG_DONTWAIT | MSG_NOSIGNAL);
      const bool again = sent < 0 && (errno == EAGAIN || errno == EINTR) && now < n.giveUp;
      if (!again) close(n.socket);
      return !again;
    });
  }

  int control_;
  SandboxWork work_;
  SandboxLimits limits_;
  std::vector<Child> children_;
  std::vector<Note> notes_;
};

// The keeper: starts the helper, and again when it ends without being asked to; reaps whatever
// ends below it. Never returns.
[[noreturn]] void runKeeper(int control, pid_t server, SandboxWork work,
                            const SandboxLimits& limits) {
  endWithParent(server);
  nameProcess("pipette-keep");
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  const pid_t keeper = getpid();
  for (;;) {
    const Clock::time_point started = Clock::now();
    const pid_t helper = fork();
    if (helper == 0) {
      endWithParent(keeper);
      nameProcess("pipette-fork");
      Helper(control, work, limits).run();
    }
    int status = 1;
    if (helper > 0) {
      for (;;) {
        const pid_t ended = waitpid(-1, &status, 0);
        if (ended == helper || (ended < 0 && errno != EINTR)) break;
      }
      // It ends with 0 only when the server closed the control socket.
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) break;
    }
    // A helper that cannot start, or ends at once, is not started again in a busy loop.
    if (Clock::now() - started < std::chrono::seconds(1)) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  }
  while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
  }
  _exit(0);
}

}  // namespace

pid_t startKeeper(int control, int serverEnd, SandboxWork work, const SandboxLimits& limits) {
  const pid_t server = getpid();
  const pid_t keeper = fork();
  if (keeper == 0) {
    close(serverEnd);
    runKeeper(control, server, work, limits);
  }
  const int error = errno;
  close(control);
  errno = error;
  return keeper;
}

}  // namespace pipette::cli::serve
