// out_of_memory.hpp: the boundary where running out of memory becomes a value.
//
// Internal to pipette, not part of the public interface. An allocation throws std::bad_alloc when
// memory runs out, and std::length_error when a size passes what a container can hold: either way
// the memory was not there. Every place where nothing may be thrown on (an entry point of a
// library, a worker's loop, the tool's own work) runs its work through onOutOfMemory, which tells
// those two exceptions from all others in one place.
//
// An interface for pipette's own programs as well: the tool ends its own work through it.
// cli/README.md lists what the tool uses of the libraries; a change here is a change to the tool.
//
//   int guarded(Work work) noexcept {  // the C interface: every call returns a code
//     try {
//       return base::onOutOfMemory(work, [] { return PIPETTE_OUT_OF_MEMORY; });
//     } catch (...) {
//       return PIPETTE_OTHER;
//     }
//   }
#pragma once

#include <new>
#include <stdexcept>
#include <utility>

namespace pipette::base {

// Whether the exception being handled says that memory ran out: a std::bad_alloc or a
// std::length_error (or an exception derived from one). Rethrowing it to tell allocates nothing.
// REQUIRES: called while an exception is being handled (inside a catch block).
[[nodiscard]] inline bool handlingOutOfMemory() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return true;
  } catch (const std::length_error&) {
    return true;
  } catch (...) {
    return false;
  }
}

// work(), or else onFailure() when work runs out of memory; any other exception of work passes
// on. onFailure runs once the exception is gone, so it has the memory the exception held. Both
// return the same type (or one that converts to what work returns).
template <class Work, class OnFailure>
auto onOutOfMemory(Work&& work, OnFailure&& onFailure) -> decltype(std::forward<Work>(work)()) {
  try {
    return std::forward<Work>(work)();
  } catch (...) {
    if (!handlingOutOfMemory()) throw;
  }
  return std::forward<OnFailure>(onFailure)();
}

}  // namespace pipette::base
