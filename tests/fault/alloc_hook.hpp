// alloc_hook.hpp: a test program's allocations, counted and made to fail on demand.
//
// Test-only. The program that links alloc_hook.cpp replaces the global operator new and delete
// (every form: plain, array, nothrow, aligned) and hands OpenSSL's libcrypto allocation functions
// of the same kind (CRYPTO_set_mem_functions, before anything else allocates through it). Through
// them every allocation of the library, of the C++ library it uses and of libcrypto is counted,
// and after a countdown the next one fails: operator new throws std::bad_alloc, the nothrow forms
// and libcrypto's malloc return null. What is not covered: allocations that the other libraries
// make with the C library's malloc or posix_memalign directly (simdjson's aligned buffers,
// utf8proc, which allocates nothing on the paths used), and the C library's own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pipette::testing {

// From now on, the allocation after `allocations` more succeed fails; with `persistent`, every
// one after it fails too.
void failAfter(std::uint64_t allocations, bool persistent = false) noexcept;
// Calls `hook` (null: nothing) whenever an allocation is made to fail, before it fails; the hook
// must not allocate.
void onFailure(void (*hook)() noexcept) noexcept;
// No allocation fails any more. Returns whether the countdown ran out since failAfter.
bool disarm() noexcept;
// With `on`, a failing operator new throws std::runtime_error("injected failure") instead of
// std::bad_alloc, as no allocation function should: it stands for any exception that code called
// inside the library may throw (the nothrow forms and libcrypto still give null).
void throwOtherThanBadAlloc(bool on) noexcept;

// Whether libcrypto allocates through the hooks (it must be told before its first allocation).
[[nodiscard]] bool cryptoAllocationsHooked() noexcept;

// The allocations made and not yet freed, through every hook.
[[nodiscard]] std::int64_t liveAllocations() noexcept;

}  // namespace pipette::testing
