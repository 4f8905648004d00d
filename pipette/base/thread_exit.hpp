// thread_exit.hpp: objects freed when the thread that made them ends, with nothing per thread to
// destroy.
//
// Internal to pipette, not part of the public interface. A thread_local object with a destructor
// costs each thread a registration when it is first used, which allocates and aborts the process
// when no memory is left, and it is destroyed while other thread_local objects may still be
// destroyed and evaluate. A ThreadExitKey does the same job through a thread-specific key: the
// per-thread state stays trivially destructible (a pointer), and the key's `release` runs for the
// thread's object when the thread ends, after every thread_local object of the thread is
// destroyed. Registering can fail (for want of memory), and says so. The main thread's objects
// are not released: they live until the process ends.
//
// The key itself is trivially destructible, so it can be read at any time; its Owner makes it
// when the library is loaded and deletes it when the library is unloaded (or the process exits),
// so that no thread that ends later calls into code that may be gone. From then on nothing
// registers; the objects of threads still running are not released.
//
//   thread_local Cache* cache = nullptr;  // trivially destructible
//   constinit ThreadExitKey cacheKey;     // at namespace scope, the key before its owner
//   const ThreadExitKey::Owner cacheKeyOwner(cacheKey, freeCache);
//   ...
//   if (cacheKey.releaseAtThreadExit(made)) cache = made;  // else use `made` once and free it
#pragma once

#include <pthread.h>

#include <atomic>

namespace pipette::base {

class ThreadExitKey {
 public:
  constexpr ThreadExitKey() noexcept = default;
  ThreadExitKey(const ThreadExitKey&) = delete;
  ThreadExitKey& operator=(const ThreadExitKey&) = delete;

  // Arranges for the key's release to get `object` when this thread ends, in place of any object
  // the thread registered before. False when that cannot be done (no key, no memory): the caller
  // then keeps the object for one use only. REQUIRES: object is not null.
  [[nodiscard]] bool releaseAtThreadExit(void* object) const noexcept {
    return made_.load(std::memory_order_acquire) && pthread_setspecific(key_, object) == 0;
  }

  // Makes the key on construction and deletes it on destruction.
  class Owner {
   public:
    Owner(ThreadExitKey& key, void (*release)(void*)) noexcept : key_(key) {
      if (pthread_key_create(&key.key_, release) == 0) {
        key.made_.store(true, std::memory_order_release);
      }
    }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    ~Owner() {
      if (key_.made_.exchange(false, std::memory_order_acq_rel)) pthread_key_delete(key_.key_);
    }

   private:
    ThreadExitKey& key_;
  };

 private:
  pthread_key_t key_{};
  std::atomic<bool> made_{false};
};

}  // namespace pipette::base
