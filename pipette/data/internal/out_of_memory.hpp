// out_of_memory.hpp: running out of memory as the data library's error.
//
// Internal to pipette, not part of the public interface. The entry points of the library throw
// nothing: each runs its work through orOutOfMemory, so that memory running out anywhere below is
// the one error "out of memory", and any other exception an error too (unexpected_failure.hpp),
// never std::terminate.
#pragma once

#include <utility>

#include "pipette/base/out_of_memory.hpp"
#include "pipette/data/internal/unexpected_failure.hpp"
#include "pipette/data/result.hpp"

namespace pipette::data {

// The error of an operation that ran out of memory: "out of memory", ErrorCode::OutOfMemory. Its
// message fits a string's own buffer, so making it allocates nothing.
[[nodiscard]] inline Error outOfMemory() noexcept {
  return Error{"out of memory", ErrorCode::OutOfMemory};
}

// work(), a Result; or the error outOfMemory() when work runs out of memory, or that of
// unexpectedFailure() when it throws anything else.
template <class Work>
[[nodiscard]] Result orOutOfMemory(Work&& work) noexcept {
  try {
    return std::forward<Work>(work)();
  } catch (...) {
    return unexpectedFailure();
  }
}

}  // namespace pipette::data
