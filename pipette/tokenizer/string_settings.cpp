#include "pipette/tokenizer/string_settings.hpp"

#include "pipette/base/never_destroyed.hpp"

namespace pipette::tokenizer {

const SpecSymbolMap& DefaultStringEscapes() {
  // Never destroyed: a configuration may be built in a destructor that runs at exit.
  static const base::NeverDestroyed<SpecSymbolMap> table(
      SpecSymbolMap{{'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'\\', '\\'}});
  return *table;
}

}  // namespace pipette::tokenizer
