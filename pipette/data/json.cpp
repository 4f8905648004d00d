/*
 * Thin entry points that hand JSON work to the text reader and writer, with both readers under
 * kResultSizeLimit.
 */
#include "pipette/data/json.hpp"

#include "pipette/data/internal/out_of_memory.hpp"
#include "pipette/data/internal/result_limit.hpp"
#include "pipette/data/internal/unexpected_failure.hpp"
#include "pipette/data/text/json_reader.hpp"
#include "pipette/data/text/json_writer.hpp"

namespace pipette::data {

Result ReadJSON(std::string_view text, JSONNumbers numbers) noexcept {
  return parseJSONAs(text, numbers, kResultSizeLimit);
}

Result ReadJSONDataset(std::string_view text, JSONNumbers numbers) noexcept {
  // The limit comes before the number rule here, the reverse of parseJSONAs.
  return parseJSONDataset(text, kResultSizeLimit, numbers);
}

Result WriteJSON(const Value& value) noexcept {
  // Only a map with keys of any kind takes the mapToJSON path.
  return orOutOfMemory(
      [&] { return value.isAnyMap() ? mapToJSON(value.asAnyMap()) : toJSON(value); });
}

}  // namespace pipette::data
