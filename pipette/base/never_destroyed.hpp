// never_destroyed.hpp: an object that is made once and never destroyed.
//
// Internal to pipette, not part of the public interface. A function-local static with a
// destructor dies when the program exits, and a static object of the caller's that is destroyed
// later (or a thread_local's destructor at exit) may still evaluate and reach it. Held in a
// NeverDestroyed, the object lives until the process ends: its storage is part of the static, its
// destructor never runs, and nothing is registered to run at exit. Whatever it owns on the heap
// stays reachable from the static, so leak checkers do not report it.
//
//   const Table& table() {
//     static const NeverDestroyed<Table> table(kRows);
//     return *table;
//   }
//
// Thread safety: as for any function-local static, the first call makes it, once.
#pragma once

#include <new>
#include <utility>

namespace pipette::base {

template <class T>
class NeverDestroyed {
 public:
  template <class... Args>
  explicit NeverDestroyed(Args&&... args) {
    new (storage_) T(std::forward<Args>(args)...);
  }
  NeverDestroyed(const NeverDestroyed&) = delete;
  NeverDestroyed& operator=(const NeverDestroyed&) = delete;
  // Trivial: the object outlives every other.
  ~NeverDestroyed() = default;

  [[nodiscard]] T& get() noexcept { return *std::launder(reinterpret_cast<T*>(storage_)); }
  [[nodiscard]] const T& get() const noexcept {
    return *std::launder(reinterpret_cast<const T*>(storage_));
  }
  T& operator*() noexcept { return get(); }
  const T& operator*() const noexcept { return get(); }
  T* operator->() noexcept { return &get(); }
  const T* operator->() const noexcept { return &get(); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace pipette::base
