// thread_budget.hpp: how many threads the lines mode can give room under a memory limit, and the
// cores they may run on.
//
// Internal to the pipette tool. Each thread takes memory before it does any work: its stack, and
// the allocator's reservation for the thread's own heap (64 MiB of address space with glibc).
// Under a limit on the address space (RLIMIT_AS, `ulimit -v`) or on the data (RLIMIT_DATA,
// `ulimit -d`, which counts the stacks) a run on many threads would spend it all on those and
// then fail for want of memory where one thread does the same work in a few MiB. So the lines
// mode takes no more threads than half of what each limit leaves can hold; the other half stays
// for the records themselves.
#pragma once

#include <cstdint>
#include <optional>

namespace pipette::cli {

// What one thread of the lines mode takes of the address space, beyond its stack: the
// allocator's heap for it and the chunks it holds.
inline constexpr std::uint64_t kThreadHeapReserve = std::uint64_t{72} << 20;

// The threads (the writer and the workers together) that fit: at most `wanted`, as many as half
// of `limit - used` holds at `stack + kThreadHeapReserve` each; `wanted` when there is no
// `limit`.
[[nodiscard]] unsigned threadsWithin(std::optional<std::uint64_t> limit, std::uint64_t used,
                                     std::uint64_t stack, unsigned wanted) noexcept;

// The cores this process may run on (sched_getaffinity; where that cannot say, the processors
// of the system), at least 1.
[[nodiscard]] unsigned coresAvailable() noexcept;

// threadsWithin() for this process and each of its limits: RLIMIT_AS against the address space
// it uses now, RLIMIT_DATA against its data and stack, with the stack size of a new thread.
[[nodiscard]] unsigned threadsWithinMemoryLimits(unsigned wanted) noexcept;

}  // namespace pipette::cli
