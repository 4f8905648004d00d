/*
 * Rethrows the exception in flight to sort it by type, and builds message text only for those not
 * about memory.
 */
#include "pipette/data/internal/unexpected_failure.hpp"

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "pipette/data/internal/out_of_memory.hpp"
#include "pipette/data/text/quote.hpp"

namespace pipette::data {
namespace {

Error described(const char* what) noexcept {
  try {
    std::string message = "unexpected exception";
    if (what != nullptr && *what != '\0') {
      message += ": ";
      appendShown(message, what);
    }
    return Error{std::move(message), ErrorCode::Other};
  } catch (...) {
    // Building the message allocates, and an exception leaving this noexcept function would end
    // the program.
    return outOfMemory();
  }
}

}  // namespace

Error unexpectedFailure() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    // This handler and the next must precede std::exception, their base, which would catch both.
    return outOfMemory();
  } catch (const std::length_error&) {
    return outOfMemory();
  } catch (const std::exception& e) {
    return described(e.what());
  } catch (...) {
    return described(nullptr);
  }
}

}  // namespace pipette::data
