// Result: what value() hands out from a result that lives on and from a temporary one.
#include "pipette/data/result.hpp"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "pipette/data/transformer.hpp"

namespace pipette::data {
namespace {

// A reference into a result that the caller keeps; a value of its own from a temporary, which a
// reference bound to it keeps alive (a reference into the temporary would dangle).
static_assert(std::is_same_v<decltype(std::declval<Result&>().value()), const Value&>);
static_assert(std::is_same_v<decltype(std::declval<const Result&>().value()), const Value&>);
static_assert(std::is_same_v<decltype(std::declval<Result>().value()), Value>);

TEST(Result, AValueBoundFromATemporaryResultLivesWithItsReference) {
  // Under AddressSanitizer, reading a value through a reference into the dead temporary is a use
  // after scope; the long text's heap block would be freed too.
  const std::string text(100, 'a');
  Transformer t = NewTransformer();
  const Value& upper = t.Transform("static:" + text + " | toupper").value();
  EXPECT_EQ(upper, Value(std::string(100, 'A')));
  const Value& direct = Result(Value(text)).value();
  EXPECT_EQ(direct, Value(text));
}

}  // namespace
}  // namespace pipette::data
