// sandbox.hpp: a piece of work run in a process of its own, under a deadline.
//
// Internal to the pipette tool. The playground evaluates each request's pipe this way, so that
// no pipe can hold a worker of the server or its memory: a `strrepeat` chain that would run for
// seconds (and take up to the library's 1 GiB per value) is killed at the deadline, and the
// process's address space and processor time are limited besides. A crash of the work is an
// error value too. The child process only computes and writes its answer to a pipe; it opens
// nothing.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <shared_mutex>
#include <string>

namespace pipette::cli::serve {

enum class SandboxStatus {
  kDone,      // the work ended and its text is `text`
  kTimedOut,  // the deadline passed first: the process was killed
  kTooLarge,  // the text grew past the bound: the process was killed
  kFailed,    // the process could not start, or ended without its answer (`text` says how)
};

struct SandboxOutcome {
  SandboxStatus status = SandboxStatus::kFailed;
  std::string text;
};

struct SandboxLimits {
  std::chrono::milliseconds deadline;
  std::size_t maxText = 0;      // the largest answer read
  std::size_t memoryBytes = 0;  // address space the work may add (RLIMIT_AS); 0 for none
  unsigned cpuSeconds = 0;      // RLIMIT_CPU of the process; 0 for none
};

// A child process has only the thread that forked it: a lock that another thread held at that
// moment stays held in the child for good. So the caller's own work with the library (a compile
// beside the evaluations, the command listing) holds this guard shared, and runSandboxed holds
// it exclusively while it forks: no other thread is then inside the library.
[[nodiscard]] std::shared_mutex& forkGuard() noexcept;

// Runs `work` in a child process (fork) and returns the text it made, or why there is none.
// `work` must not rely on locks that other threads of the caller may hold outside forkGuard: it
// runs in a copy of the caller with one thread. Thread-safe; blocks the calling thread until the
// work ends or is killed, never past the deadline by more than the time to reap the child.
[[nodiscard]] SandboxOutcome runSandboxed(const std::function<std::string()>& work,
                                          const SandboxLimits& limits);

}  // namespace pipette::cli::serve
