/*
 * Runs each request's work in another process and brings back its answer or the reason there is
 * none. The constructor opens a control socket and starts the keeper on its other end. Each run()
 * then makes a socket pair of its own, hands one end over the control socket, sends the request,
 * and reads tagged messages until one settles the outcome. Calls of run() share the control socket
 * and members they do not change, so threads need no lock here. The destructor closes the control
 * socket and then waits for the keeper.
 */
#include "cli/serve/sandbox.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace pipette::cli::serve {
namespace {

using Clock = std::chrono::steady_clock;

// Beyond the deadline of the work, how long the server waits for the helper to say it ended.
constexpr std::chrono::seconds kGrace{1};

// A descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  // A copy would close the same number twice, and by then it could belong to a descriptor another
  // thread opened.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  [[nodiscard]] int get() const noexcept { return fd_; }

 private:
  int fd_;
};

SandboxOutcome failure(std::string text) {
  return {SandboxStatus::kFailed, std::move(text)};
}

std::string describe(const EndNote& note) {
  switch (note.kind) {
    case EndNote::kSignaled:
      if (note.value == SIGXCPU) return "the evaluation took too much processor time";
      return "the evaluation ended with signal " + std::to_string(note.value);
    case EndNote::kExited:
      if (note.value == 2) return "the evaluation ran out of memory";
      break;
    case EndNote::kNotStarted:
      return std::string("cannot start the evaluation: ") + std::strerror(note.value);
    case EndNote::kTimedOut:
      break;
  }
  return "the evaluation ended without an answer";
}

// Waits until `fd` is ready for `events` or `end` passes: false then.
bool waitFor(int fd, short events, Clock::time_point end) {
  for (;;) {
    // Worked out anew each turn, so interrupted waits do not add up past `end`. The cast drops
    // fractions: 0.7 ms left counts as 0 and ends the wait.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    // A hang-up or an error also counts as ready; the caller's send or recv then finds out which.
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// Hands `socket` to the helper over `control`; the errno of the failure, or 0.
int handOver(int control, int socket) {
  char tag = 'R';
  iovec part{&tag, 1};
  alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = room;
  message.msg_controllen = sizeof room;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  // CMSG_LEN leaves out the trailing padding that CMSG_SPACE counted for the buffer.
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &socket, sizeof socket);
  ssize_t n;
  do {
    // With a full queue this fails with EAGAIN instead of blocking, which run() reports as a busy
    // server.
    n = sendmsg(control, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n == 1 ? 0 : errno;
}

}  // namespace

Sandbox::Sandbox(SandboxWork work, const SandboxLimits& limits) : limits_(limits) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    failure_ = std::string("cannot start the evaluations' helper: ") + std::strerror(errno);
    return;
  }
  keeper_ = startKeeper(ends[1], ends[0], work, limits);
  if (keeper_ < 0) {
    // The text is made before close(), which may change errno.
    failure_ = std::string("cannot start the evaluations' helper: ") + std::strerror(errno);
    close(ends[0]);
    return;
  }
  control_ = ends[0];
}

Sandbox::~Sandbox() {
  if (keeper_ <= 0) return;
  // The helper kills what it runs and ends when the control socket closes; the keeper follows.
  close(control_);
  int status = 0;
  const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
  // 0 means the keeper still runs; its id or an error ends the loop.
  while (waitpid(keeper_, &status, WNOHANG) == 0) {
    if (Clock::now() >= end) {
      kill(keeper_, SIGKILL);
      while (waitpid(keeper_, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

SandboxOutcome Sandbox::run(std::string_view request) const {
  if (keeper_ <= 0) return failure(failure_);
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    return failure(std::string("cannot start the evaluation: ") + std::strerror(errno));
  }
  const Descriptor mine(ends[0]);
  {
    // Closed at the end of this block, as the message in flight holds its own reference. Were it
    // kept open, recv would not see the end of the socket when the helper dies, and run() would
    // wait out the deadline.
    const Descriptor theirs(ends[1]);
    const int error = handOver(control_, theirs.get());
    if (error == EAGAIN) return failure("the server is busy: too many evaluations are waiting");
    if (error != 0) return failure("the evaluations' helper has ended: the server must restart");
  }
  // One limit for sending and reading together: a deadline of 2000 ms gives 3 s from here.
  const Clock::time_point end = Clock::now() + limits_.deadline + kGrace;
  for (std::size_t at = 0; at < request.size();) {
    // 70000 bytes go as messages of 32768, 32768 and 4464; an empty request sends none.
    const std::size_t piece = std::min(request.size() - at, kMessageBytes);
    if (!waitFor(mine.get(), POLLOUT, end)) return {SandboxStatus::kTimedOut, {}};
    const ssize_t n = send(mine.get(), request.data() + at, piece, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n != static_cast<ssize_t>(piece)) return failure("the evaluation ended without an answer");
    at += piece;
  }
  // Marks the end of the request for the child, while the answer can still come in.
  shutdown(mine.get(), SHUT_WR);

  SandboxOutcome outcome;
  // Holds the largest message whole; a SOCK_SEQPACKET read drops what does not fit.
  std::vector<char> buffer(kMessageBytes);
  for (;;) {
    if (!waitFor(mine.get(), POLLIN, end)) return {SandboxStatus::kTimedOut, {}};
    const ssize_t n = recv(mine.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // The end of the socket without a word: the helper ended while the work ran.
    if (n <= 0) return failure("the evaluation ended without an answer");
    const std::size_t size = static_cast<std::size_t>(n);
    switch (buffer[0]) {
      case kData:
        // The tag is not counted. With maxText 100 and 90 bytes held, a message of 11 bytes still
        // fits and one of 12 does not.
        if (outcome.text.size() + size - 1 > limits_.maxText) {
          return {SandboxStatus::kTooLarge, {}};
        }
        outcome.text.append(buffer.data() + 1, size - 1);
        continue;
      case kFinished:
        outcome.status = SandboxStatus::kDone;
        return outcome;
      case kEnded: {
        EndNote note;
        if (size != 1 + sizeof note) return failure("the evaluation ended without an answer");
        // Copied because the note starts at an odd offset, where an EndNote may not be read in
        // place.
        std::memcpy(&note, buffer.data() + 1, sizeof note);
        if (note.kind == EndNote::kTimedOut) return {SandboxStatus::kTimedOut, {}};
        return failure(describe(note));
      }
      default:
        return failure("the evaluation ended without an answer");
    }
  }
}

}  // namespace pipette::cli::serve
