// unexpected_failure.hpp: the error of an exception that nothing on its way expected.
//
// Internal to pipette, not part of the public interface. The entry points that promise not to
// throw (Compile, Evaluate, Transform, Define, WriteJSON, ...) catch everything: running out of
// memory is the error "out of memory", and anything else (a caller's value whose copy throws, a
// lock the system refuses) is an error too, never std::terminate.
#pragma once

#include "pipette/data/result.hpp"

namespace pipette::data {

// The error of the exception being handled: "out of memory" (OutOfMemory) for std::bad_alloc and
// std::length_error (a size no allocation can meet); otherwise "unexpected exception: WHAT", WHAT
// shown as messages show a caller's text, or "unexpected exception" when it says nothing, with
// the code Other. When the message finds no memory, it is "out of memory".
// REQUIRES: called inside a catch handler.
[[nodiscard]] Error unexpectedFailure() noexcept;

}  // namespace pipette::data
