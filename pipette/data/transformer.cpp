#include "pipette/data/transformer.hpp"

#include <cstdint>
#include <string>
#include <utility>

#include "pipette/data/internal/evaluator.hpp"
#include "pipette/data/internal/out_of_memory.hpp"
#include "pipette/data/vocabulary.hpp"
#include "pipette/tokenizer/stream.hpp"
#include "pipette/tokenizer/tokenizer.hpp"

namespace pipette::data {
// A null dataset makes the value's own empty map, which is never destroyed: a Transformer made
// in a destructor that runs at exit has it still.
Transformer::Transformer(std::shared_ptr<const AnyMap> dataset) : dataset_(std::move(dataset)) {}

// A null map with string keys is no dataset: the same empty map as above.
Transformer::Transformer(StringKeys, std::shared_ptr<const Map> dataset) noexcept
    : dataset_(dataset ? Value(std::move(dataset)) : Value(std::shared_ptr<const AnyMap>())) {}

// The one moved from is left over that empty map, with no errors.
Transformer::Transformer(Transformer&& other) noexcept
    : dataset_(std::exchange(other.dataset_, Value(std::shared_ptr<const AnyMap>()))),
      errors_(std::move(other.errors_)) {
  other.errors_.clear();
}

Transformer& Transformer::operator=(Transformer&& other) noexcept {
  if (this != &other) {
    dataset_ = std::exchange(other.dataset_, Value(std::shared_ptr<const AnyMap>()));
    errors_ = std::move(other.errors_);
    other.errors_.clear();
  }
  return *this;
}

Transformer NewTransformer() {
  return Transformer(nullptr);
}

Transformer NewTransformer(std::shared_ptr<const AnyMap> dataset) {
  return Transformer(std::move(dataset));
}

Transformer NewTransformer(AnyMap dataset) {
  return Transformer(std::make_shared<const AnyMap>(std::move(dataset)));
}

Result Transformer::Transform(std::string_view pipe) {
  return orOutOfMemory([&] { return tokenize(pipe); });
}

Result Transformer::tokenize(std::string_view pipe) {
  // The configuration outlives the stream: the stream gives its tokens back to its pool when it
  // closes, on every way out of this function.
  const auto parser = initTokenizer();
  tokenizer::Stream stream = parser->ParseString(pipe);
  GroupedCommands grouped;
  groupCommands(stream, grouped);
  return evaluateGrouped(grouped, dataset_, errors_);
}

}  // namespace pipette::data
