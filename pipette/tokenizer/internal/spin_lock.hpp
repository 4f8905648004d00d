// spin_lock.hpp: the lock of a token pool.
//
// Internal to the lexer. A pool is locked a few times per scan and held for a handful of
// instructions (a block allocation at most), and nearly always by one thread alone: an atomic
// flag costs a fraction of a mutex's lock and unlock calls there. A thread that finds it taken
// yields its time slice between tries, so a holder that was preempted is not starved.
// Meets the standard Lockable requirements (std::lock_guard works with it).
#pragma once

#include <atomic>
#include <thread>

namespace pipette::tokenizer::internal {

class SpinLock {
 public:
  SpinLock() noexcept = default;
  SpinLock(const SpinLock&) = delete;
  SpinLock& operator=(const SpinLock&) = delete;

  void lock() noexcept {
    while (locked_.exchange(true, std::memory_order_acquire)) {
      while (locked_.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
  }
  [[nodiscard]] bool try_lock() noexcept {
    return !locked_.load(std::memory_order_relaxed) &&
           !locked_.exchange(true, std::memory_order_acquire);
  }
  void unlock() noexcept { locked_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> locked_{false};
};

}  // namespace pipette::tokenizer::internal
