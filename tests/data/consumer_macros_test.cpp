// The public headers behave the same whatever macros the including code defines: this file is
// compiled with NDEBUG the other way round from the library, and with the macro that fuzzing
// builds define, and what it sees must still be what the library does.
#ifdef NDEBUG
#define PIPETTE_TEST_LIBRARY_HAS_ASSERTIONS 0
#undef NDEBUG
#else
#define PIPETTE_TEST_LIBRARY_HAS_ASSERTIONS 1
#define NDEBUG 1
#endif
#define FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION 1

#include <gtest/gtest.h>

#include <cstddef>

#include "pipette/data/limits.hpp"
#include "pipette/data/transformer.hpp"
#include "pipette/data/value.hpp"

namespace pipette::data {
namespace {

// The limit a consumer reads is the one the library applies.
static_assert(kMaxResultSize == std::size_t{1} << 30);

TEST(ConsumerMacros, TheResultLimitIsTheLibrarys) {
  // 100,000 bytes: above the fuzzers' lower limit, far below the library's.
  Transformer t = NewTransformer();
  const Result r = t.Transform("static:ab | strrepeat:50000");
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r.value().asString().size(), 100000u);
}

#if PIPETTE_TEST_LIBRARY_HAS_ASSERTIONS
#if GTEST_HAS_DEATH_TEST
// The library stops at a misreading, also in the readings that are inline in its header and
// compiled here with NDEBUG.
TEST(ConsumerMacrosDeathTest, InlineReadingsStopAsTheLibraryDoes) {
  EXPECT_DEATH((void)Value(7).asString(), "use ifString");
  EXPECT_DEATH((void)Value("x").asBool(), "use ifBool");
}
#endif
#else
// The library returns an empty content for a misreading, also in the readings that are inline in
// its header and compiled here without NDEBUG.
TEST(ConsumerMacros, InlineReadingsAreEmptyAsTheLibrarysAre) {
  EXPECT_EQ(Value(7).asString(), "");
  EXPECT_FALSE(Value("x").asBool());
}
#endif

}  // namespace
}  // namespace pipette::data
