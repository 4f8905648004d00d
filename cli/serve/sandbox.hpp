// sandbox.hpp: pieces of work run each in a process of its own, under a deadline.
//
// Internal to the pipette tool. The playground evaluates each request's pipe this way, so that
// no pipe can hold a worker of the server or its memory: a `strrepeat` chain that would run for
// seconds (and take up to the library's 1 GiB per value) is killed at the deadline, and the
// process's address space and processor time are limited besides. A crash of the work is an
// error value too. The processes are forked by a helper of one thread that the Sandbox starts
// (fork_helper.hpp), never by the server's threads: a fork from a process of several threads
// copies the locks that the others hold (the allocator's among them) held for good. A process of
// the work only computes and sends its answer; it opens nothing.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "cli/serve/fork_helper.hpp"

namespace pipette::cli::serve {

enum class SandboxStatus {
  kDone,      // the work ended and its text is `text`
  kTimedOut,  // the deadline passed first: the process was killed
  kTooLarge,  // the text grew past the bound: the process ends at its next write
  kFailed,    // the process could not start, or ended without its answer (`text` says how)
};

struct SandboxOutcome {
  SandboxStatus status = SandboxStatus::kFailed;
  std::string text;
};

class Sandbox {
 public:
  // Starts the helper, which runs `work` in a process for each call of run() under `limits`.
  // Must be constructed while the process has one thread, before any other is started:
  // failed() says why when it could not start.
  Sandbox(SandboxWork work, const SandboxLimits& limits);
  // Ends the helper and the processes it runs, and waits for them.
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  [[nodiscard]] bool started() const noexcept { return keeper_ > 0; }
  [[nodiscard]] const std::string& failed() const noexcept { return failure_; }

  // Runs the work over `request` in a process of its own and returns the text it made, or why
  // there is none. Thread-safe; blocks the calling thread until the work ends or is killed,
  // never past the deadline by more than a second. A helper that ended is started again by its
  // keeper: the evaluations it ran fail, the later ones run.
  [[nodiscard]] SandboxOutcome run(std::string_view request) const;

 private:
  SandboxLimits limits_;
  int control_ = -1;
  pid_t keeper_ = -1;
  std::string failure_;
};

}  // namespace pipette::cli::serve
