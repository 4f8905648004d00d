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

// A result holds a value or an error, never both: every copy and move, between results of either
// state, gives the state and the contents of its source (the long texts live on the heap, so that
// a double free or a leak shows under AddressSanitizer).
TEST(Result, CopiesAndMovesKeepTheStateOfTheirSource) {
  const std::string longText(100, 'v');
  const Error longError{std::string(100, 'e'), ErrorCode::JsonSyntax, 7};
  const auto describe = [](const Result& r) {
    if (!r.ok())
      return "error " + std::string(to_string(r.code())) + " " + std::string(r.message());
    return "value " + to_string(r.value());
  };
  const Result sources[] = {Result(Value(longText)), Result(longError), Result()};
  for (const Result& source : sources) {
    for (const Result& target : sources) {
      SCOPED_TRACE(describe(source) + " into " + describe(target));
      Result copied = target;
      copied = source;
      EXPECT_EQ(describe(copied), describe(source));
      Result moved = target;
      Result from = source;
      moved = std::move(from);
      EXPECT_EQ(describe(moved), describe(source));
      Result constructed(std::move(moved));
      EXPECT_EQ(describe(constructed), describe(source));
      const Result& same = constructed;
      constructed = same;  // assigning a result to itself leaves it as it is
      EXPECT_EQ(describe(constructed), describe(source));
    }
  }
  const Result failed(longError);
  EXPECT_TRUE(failed.value().isNil());
  EXPECT_TRUE(Result(longError).value().isNil());
  ASSERT_NE(failed.error(), nullptr);
  EXPECT_EQ(*failed.error(), longError);
  EXPECT_EQ(Result(Value(1)).error(), nullptr);
  EXPECT_EQ(Result(Value(1)).code(), ErrorCode::None);
  EXPECT_EQ(Result(Error{"x"}).code(), ErrorCode::Other);
}

// A result takes no room beside its value for an error it does not have.
static_assert(sizeof(Result) <= sizeof(Error) + alignof(Error));

}  // namespace
}  // namespace pipette::data
