#include "pipette/tokenizer/string_settings.hpp"

namespace pipette::tokenizer {

const SpecSymbolMap& DefaultStringEscapes() {
  static const SpecSymbolMap table = {{'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'\\', '\\'}};
  return table;
}

}  // namespace pipette::tokenizer
