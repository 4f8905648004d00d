// limits.hpp: the bounds of the playground's server, in one place.
//
// Internal to the pipette tool. Every request of `pipette serve` is bounded by these, so that no
// request can take the server's memory or hold one of its workers for long; cli/README.md lists
// them. Over a bound the request gets a JSON error: status 413 for a body, pipe, dataset or
// records too large, 422 for a result too large or an evaluation that took too long.
#pragma once

#include <chrono>
#include <cstddef>

namespace pipette::cli::serve {

// A request's body: its pipe, its dataset or records, and the JSON around them.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{1} << 20;  // 1 MiB
// A pipe's text.
inline constexpr std::size_t kMaxPipeBytes = 4096;
// The PATH=PIPE lines of a JSON Lines request's "set", together.
inline constexpr std::size_t kMaxSetBytes = 4 * kMaxPipeBytes;
// The dataset's JSON text, and the JSON Lines text of the records together.
inline constexpr std::size_t kMaxDatasetBytes = 512 * 1024;
// The records of one JSON Lines request.
inline constexpr std::size_t kMaxRecords = 100;
// The response of one evaluation: the result's text and JSON form, its messages.
inline constexpr std::size_t kMaxResponseBytes = std::size_t{4} << 20;  // 4 MiB
// The text of one result (and its JSON form) that a response holds.
inline constexpr std::size_t kMaxResultBytes = 1024 * 1024;  // 1 MiB
// The wall-clock time of one evaluation (the whole of a JSON Lines request's), and the memory
// and processor time of the process it runs in.
inline constexpr std::chrono::milliseconds kEvaluationDeadline{2000};
inline constexpr std::size_t kEvaluationMemoryBytes = std::size_t{768} << 20;  // 768 MiB
inline constexpr unsigned kEvaluationCpuSeconds = 3;
// The server's threads: at most this many connections are served at once, the others wait for a
// thread. A browser keeps a few connections open between its requests, so there are more threads
// than evaluations.
inline constexpr unsigned kWorkers = 8;
// The evaluations run at once (each in a process of its own); a request for another waits.
inline constexpr unsigned kConcurrentEvaluations = 4;
// How long a connection may stay idle, or take to send its request.
inline constexpr std::chrono::seconds kIdleTimeout{2};

}  // namespace pipette::cli::serve
