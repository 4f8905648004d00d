// transformer.hpp: evaluating pipe expressions over a dataset.
//
// A pipe expression is a chain of commands separated by `|`; a command is a command word and its
// arguments, separated by `:`. Evaluation starts from the dataset, hands the current value through
// the commands from left to right, and returns the last command's result:
//
//   Transformer t = NewTransformer(AnyMap{{"name", "AtEst"}});
//   Result r = t.Transform("index:name | strtolower | prefix:b");
//   EXPECT_EQ(r.value(), Value("batest"));
//
// The commands static, index (dataset) and isnull (isnil) are carried out by the evaluator for
// every kind of current value; every other command goes to the handler for the current value's
// kind. The first error ends the evaluation: the result is nil with that error. A failed index
// lookup (a missing key, a nil list element, a position outside a list) does not: it appends
// "index not found: " and the index text to errors() and the evaluation goes on with nil.
//
// A message that shows a value or a piece of the pipe (the current value of a rejected command,
// the text a number parser refused, an index not found) shows it whole up to 1,024 bytes; a
// longer one by its start, cut at a character, then "..." and its length in bytes:
// `parsing integer "xx...xx"... (300000000 bytes): invalid syntax`.
//
// Every call builds the command vocabulary afresh and scans the whole pipe before the first
// command runs; nothing is cached between calls. The time of a call is linear in the length of the
// pipe and the sizes of the values it makes.
//
// A dataset is a map with keys of any kind (AnyMap), or a map with string keys (Map, what fromjson
// and ReadJSON make of an object): index finds a Map's members by the same key text, and the
// Transformer shares the caller's map either way, without a copy.
//
// Ownership and threads: the dataset is shared with the caller and only read, so any number of
// Transformers on any threads may share one dataset. A Transformer owns its errors() list, which
// only grows; it is used by one thread at a time.
#pragma once

#include <concepts>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "pipette/data/result.hpp"
#include "pipette/data/value.hpp"
#include "pipette/tokenizer/export.hpp"

namespace pipette::data {

// A shared pointer to a Map (string keys), and not a null pointer constant, which names no map
// and stays with the AnyMap overloads.
template <class P>
concept SharedStringKeyMap = std::convertible_to<P, std::shared_ptr<const Map>> &&
    !std::convertible_to<P, std::shared_ptr<const AnyMap>>;

class PIPETTE_API Transformer {
 public:
  // A Transformer over `dataset`; a null dataset behaves as an empty map.
  explicit Transformer(std::shared_ptr<const AnyMap> dataset);
  // Over a map with string keys; a null one behaves as an empty map.
  template <SharedStringKeyMap P>
  explicit Transformer(P&& dataset)
      : Transformer(StringKeys{}, std::shared_ptr<const Map>(std::forward<P>(dataset))) {}

  Transformer(const Transformer&) = default;
  Transformer& operator=(const Transformer&) = default;
  // Moving hands the dataset and the errors over and leaves `other` over an empty map, with no
  // errors.
  Transformer(Transformer&& other) noexcept;
  Transformer& operator=(Transformer&& other) noexcept;
  ~Transformer() = default;

  // Evaluates `pipe` over the dataset. Never throws; failures are returned.
  [[nodiscard]] Result Transform(std::string_view pipe);

  // The failed index lookups of every evaluation so far, in order.
  [[nodiscard]] const std::vector<Error>& errors() const noexcept { return errors_; }

  // The dataset: a Kind::AnyMap value, or a Kind::Map value over a map with string keys.
  [[nodiscard]] const Value& dataset() const noexcept { return dataset_; }

 private:
  struct StringKeys {};
  Transformer(StringKeys, std::shared_ptr<const Map> dataset) noexcept;
  Result tokenize(std::string_view pipe);

  Value dataset_;
  std::vector<Error> errors_;
};

// A new Transformer over the caller's dataset, or over an empty one.
[[nodiscard]] PIPETTE_API Transformer NewTransformer();
[[nodiscard]] PIPETTE_API Transformer NewTransformer(std::shared_ptr<const AnyMap> dataset);
[[nodiscard]] PIPETTE_API Transformer NewTransformer(AnyMap dataset);
// Over a map with string keys, shared with the caller or moved in; a braced list of members
// `NewTransformer({{"k", 1}})` stays an AnyMap.
template <SharedStringKeyMap P>
[[nodiscard]] Transformer NewTransformer(P&& dataset) {
  return Transformer(std::forward<P>(dataset));
}
template <class M>
requires std::same_as<std::remove_cvref_t<M>, Map>
[[nodiscard]] Transformer NewTransformer(M&& dataset) {
  return Transformer(std::make_shared<const Map>(std::forward<M>(dataset)));
}

}  // namespace pipette::data
