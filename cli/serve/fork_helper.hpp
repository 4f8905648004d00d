// fork_helper.hpp: the processes that fork the playground's evaluations, and how they talk.
//
// Internal to the pipette tool. A process with several threads cannot fork safely: the child has
// only the forking thread, and a lock another thread held at that moment (the allocator's, the
// library's) stays held in the child for good. So the server forks once, while it has one thread,
// and that child forks every evaluation:
//
//   server (threads) --control socket--> helper "pipette-fork" --fork--> "pipette-eval" per request
//                                          ^ restarted by its keeper "pipette-keep"
//
// The keeper only starts the helper and starts it again if it ends other than when asked; it is
// the subreaper of what the helper leaves, so that no child is left a zombie. The helper has one
// thread: it waits for requests on the control socket and for its children to end, forks a child
// for each request, kills a child at its deadline and tells the server how each child ended.
//
// A request is one socket of a SOCK_SEQPACKET pair, its other end kept by the server thread,
// passed to the helper over the control socket (SCM_RIGHTS). On it the server sends the request's
// bytes in messages and shuts its side for writing; the child reads them, runs the work, sends
// the answer in messages tagged kData and then one kFinished, and exits. When the child ends any
// other way (a signal, killed at the deadline, an exit status not 0, or it could not be forked)
// the helper sends one kEnded message with an EndNote. Every child and the helper end when the
// process above them ends (PR_SET_PDEATHSIG), and the helper ends, killing its children, when the
// control socket is closed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace pipette::cli::serve {

// The work of one evaluation: the answer to the bytes of a request. Runs in a child process.
using SandboxWork = std::string (*)(std::string_view request);

struct SandboxLimits {
  std::chrono::milliseconds deadline;  // from the fork of the child to its end
  std::size_t maxText = 0;             // the largest answer the server reads
  std::size_t memoryBytes = 0;         // address space the work may add (RLIMIT_AS); 0 for none
  unsigned cpuSeconds = 0;             // RLIMIT_CPU of the child; 0 for none
};

// The first byte of each message of a request's socket, towards the server.
inline constexpr char kData = 'D';      // a piece of the answer follows
inline constexpr char kFinished = 'F';  // the answer is whole (sent by the child)
inline constexpr char kEnded = 'E';     // an EndNote follows (sent by the helper)

// The largest message of a request's socket, its tag included.
inline constexpr std::size_t kMessageBytes = 32 * 1024;

// How a child ended without its answer.
struct EndNote {
  enum Kind : int { kExited, kSignaled, kTimedOut, kNotStarted } kind = kExited;
  int value = 0;  // the exit status, the signal or the errno of the fork
};

// Forks the keeper, which forks the helper, over `control` (the helper's end of the control
// socket, closed in the caller). The caller must have one thread. Returns the keeper's process
// id, or -1 with errno when it cannot fork.
[[nodiscard]] pid_t startKeeper(int control, int serverEnd, SandboxWork work,
                                const SandboxLimits& limits);

}  // namespace pipette::cli::serve
