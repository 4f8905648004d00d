// last_resort.hpp: the pipette tool's handler of last resort for exceptions.
//
// Internal to the pipette tool. A failure that belongs to an evaluation, a record or an input is
// handled where it happens (see main.cpp, lines/run.hpp and input/dataset.hpp) and the run goes on
// or ends with its status. What is left is memory running out for the tool's own work: reading its
// arguments, setting up its buffers, writing a message. That ends the run here, with a one-line
// message and kExitTrouble, never with an abort.
#pragma once

#include <utility>

namespace pipette::cli {

// Writes the message of the exception being handled to `fd` and returns kExitTrouble:
//   pipette: out of memory            for std::bad_alloc and std::length_error
//   pipette: internal error: WHAT     for any other std::exception; a byte of its what() that is
//                                     not printable ASCII is written as '?'
//   pipette: internal error           for anything else
// Allocates nothing.
// REQUIRES: called from a catch block.
int reportUncaught(int fd) noexcept;

// Makes std::terminate end the run with a message on standard error and kExitTrouble instead of
// an abort. The C++ library terminates where an exception cannot be thrown at all, because no
// memory is left even for the exception object (then the message is "pipette: out of memory"),
// or meets a function that lets none pass (then it is the message of reportUncaught). What the
// tool had not yet written is lost. Call it first thing in main.
void endOnTerminate() noexcept;

// body(), or reportUncaught(fd) if body throws.
//
// Example:
//   int main() { return runGuarded(STDERR_FILENO, [] { return run(); }); }
template <typename Body>
int runGuarded(int fd, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return reportUncaught(fd);
  }
}

}  // namespace pipette::cli
