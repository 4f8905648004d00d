// out_of_memory.hpp: running out of memory as the data library's error.
//
// Internal to pipette, not part of the public interface. The entry points of the library throw
// nothing: each runs its work through orOutOfMemory (or base::onOutOfMemory, for another result
// type), so that memory running out anywhere below is the one error "out of memory".
#pragma once

#include <utility>

#include "pipette/base/out_of_memory.hpp"
#include "pipette/data/result.hpp"

namespace pipette::data {

// The error of an operation that ran out of memory: "out of memory", ErrorCode::OutOfMemory. Its
// message fits a string's own buffer, so making it allocates nothing.
[[nodiscard]] inline Error outOfMemory() noexcept {
  return Error{"out of memory", ErrorCode::OutOfMemory};
}

// work(), a Result, or the error outOfMemory() when work runs out of memory; any other exception
// passes on.
template <class Work>
[[nodiscard]] Result orOutOfMemory(Work&& work) {
  return base::onOutOfMemory(std::forward<Work>(work), [] { return Result(outOfMemory()); });
}

}  // namespace pipette::data
