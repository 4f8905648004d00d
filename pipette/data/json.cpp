#include "pipette/data/json.hpp"

#include <new>
#include <stdexcept>

#include "pipette/data/internal/result_limit.hpp"
#include "pipette/data/text/json_reader.hpp"
#include "pipette/data/text/json_writer.hpp"

namespace pipette::data {

Result ReadJSON(std::string_view text, JSONNumbers numbers) noexcept {
  return parseJSONAs(text, numbers, kResultSizeLimit);
}

Result ReadJSONDataset(std::string_view text, JSONNumbers numbers) noexcept {
  return parseJSONDataset(text, kResultSizeLimit, numbers);
}

Result WriteJSON(const Value& value) noexcept {
  try {
    if (value.isAnyMap()) return mapToJSON(value.asAnyMap());
    return toJSON(value);
  } catch (const std::bad_alloc&) {
    return Error{"out of memory", ErrorCode::OutOfMemory};
  } catch (const std::length_error&) {
    return Error{"out of memory", ErrorCode::OutOfMemory};
  }
}

}  // namespace pipette::data
