/*
 * Replaces the program's global operator new and delete and libcrypto's allocation functions, so
 * that one countdown and one live count cover both. A request for memory first asks shouldFail,
 * then goes to malloc, posix_memalign or realloc; a refused one comes back as null, which the
 * throwing operators turn into an exception. The state is process-wide and atomic, shared by all
 * threads. A test arms with failAfter, runs its code, then calls disarm, which also tells whether
 * the countdown ran out.
 */
#include "tests/fault/alloc_hook.hpp"

#include <openssl/crypto.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace pipette::testing {
namespace {

// Allocations left before one fails; negative: none fails.
std::atomic<std::int64_t> countdown{-1};
// While true, the countdown stays at 0 once it has run out, so later allocations fail as well.
std::atomic<bool> persistentFailure{false};
std::atomic<bool> ranOut{false};
std::atomic<std::int64_t> live{0};
std::atomic<void (*)() noexcept> failureHook{nullptr};
std::atomic<bool> otherException{false};

// Whether this allocation is to fail.
bool shouldFail() noexcept {
  std::int64_t left = countdown.load(std::memory_order_relaxed);
  // After failAfter(2), two allocations take the countdown from 2 to 1 to 0 and succeed; the third
  // finds 0 and fails.
  while (left >= 0) {
    if (left == 0) {
      ranOut.store(true, std::memory_order_relaxed);
      // The countdown is still 0 here, so a hook that allocated would re-enter this function
      // without end.
      if (auto* hook = failureHook.load(std::memory_order_relaxed)) hook();
      if (!persistentFailure.load(std::memory_order_relaxed)) {
        countdown.store(-1, std::memory_order_relaxed);
      }
      return true;
    }
    // A failed exchange loads the current countdown into left and the loop decides again, so
    // concurrent allocations each take their own step.
    if (countdown.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) return false;
  }
  return false;
}

void* allocate(std::size_t size) noexcept {
  if (shouldFail()) return nullptr;
  // malloc(0) may return null, which the callers would take for a failure.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p != nullptr) live.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void* allocateAligned(std::size_t size, std::size_t alignment) noexcept {
  if (shouldFail()) return nullptr;
  void* p = nullptr;
  // posix_memalign rejects an alignment smaller than a pointer, so small ones are raised.
  if (posix_memalign(&p, alignment < sizeof(void*) ? sizeof(void*) : alignment,
                     size == 0 ? 1 : size) != 0) {
    return nullptr;
  }
  live.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void release(void* p) noexcept {
  if (p == nullptr) return;
  live.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}

// libcrypto's allocation functions.
void* cryptoMalloc(std::size_t size, const char*, int) {
  return allocate(size);
}
void* cryptoRealloc(void* p, std::size_t size, const char*, int) {
  if (p == nullptr) return allocate(size);
  if (size == 0) {
    release(p);
    return nullptr;
  }
  // On failure the old block stays valid and counted. A successful resize swaps one block for one,
  // so live does not change.
  if (shouldFail()) return nullptr;
  return std::realloc(p, size);
}
void cryptoFree(void* p, const char*, int) {
  release(p);
}

// Installed before main, ahead of any allocation of libcrypto's.
const bool cryptoHooked = CRYPTO_set_mem_functions(cryptoMalloc, cryptoRealloc, cryptoFree) == 1;

}  // namespace

bool cryptoAllocationsHooked() noexcept {
  return cryptoHooked;
}

namespace {}  // namespace

void failAfter(std::uint64_t allocations, bool persistent) noexcept {
  ranOut.store(false, std::memory_order_relaxed);
  persistentFailure.store(persistent, std::memory_order_relaxed);
  // With 0 the very next allocation fails. A count beyond the int64_t range turns negative, and
  // then none fails.
  countdown.store(static_cast<std::int64_t>(allocations), std::memory_order_relaxed);
}

void onFailure(void (*hook)() noexcept) noexcept {
  failureHook.store(hook, std::memory_order_relaxed);
}

// ranOut is only read, so repeated calls agree until failAfter clears it.
bool disarm() noexcept {
  countdown.store(-1, std::memory_order_relaxed);
  return ranOut.load(std::memory_order_relaxed);
}

void throwOtherThanBadAlloc(bool on) noexcept {
  otherException.store(on, std::memory_order_relaxed);
}

// The exception of a failing operator new.
[[noreturn]] void throwFailure() {
  // The exception may allocate for its message; after a one-time failure the countdown is already
  // -1, so that allocation is let through.
  if (otherException.load(std::memory_order_relaxed)) throw std::runtime_error("injected failure");
  throw std::bad_alloc();
}

std::int64_t liveAllocations() noexcept {
  return live.load(std::memory_order_relaxed);
}

}  // namespace pipette::testing

using pipette::testing::allocate;
using pipette::testing::allocateAligned;
using pipette::testing::release;
using pipette::testing::throwFailure;

void* operator new(std::size_t size) {
  if (void* p = allocate(size)) return p;
  throwFailure();
}
void* operator new[](std::size_t size) {
  if (void* p = allocate(size)) return p;
  throwFailure();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* p = allocateAligned(size, static_cast<std::size_t>(alignment))) return p;
  throwFailure();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  if (void* p = allocateAligned(size, static_cast<std::size_t>(alignment))) return p;
  throwFailure();
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateAligned(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateAligned(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  release(p);
}
// The alignment is not needed: free takes blocks from malloc and posix_memalign alike.
void operator delete(void* p, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  release(p);
}
