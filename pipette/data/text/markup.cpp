/*
 * Copies the stretches between tags into a new string in one forward pass over the text.
 */
#include "pipette/data/text/markup.hpp"

namespace pipette::data {

std::string removeMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t open = text.find('<', pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('>', open + 1);
    // Ending here keeps the scan linear; the tail is copied whole below.
    if (close == std::string_view::npos) break;
    out.append(text.substr(pos, open - pos));
    pos = close + 1;
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace pipette::data
