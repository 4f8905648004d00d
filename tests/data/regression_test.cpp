// Faults found by fuzzing and by the concurrency and resource tests, each pinned by the input
// that showed it.
#include <gtest/gtest.h>

#include <string>

#include "pipe_helpers.hpp"
#include "pipette/data/json_reader.hpp"
#include "pipette/data/limits.hpp"

namespace pipette::data {
namespace {

using testing::describe;

// fromjson built some fifty bytes of values for each byte of its text, and a string may hold a
// gigabyte, so that a pipe of a few dozen bytes asked for tens of gigabytes:
//   static:"[]," | strrepeat:350000000 | prefix:"[" | suffix:"[]]" | fromjson
// A text with more values than kMaxResultSize holds Values is now refused before it is decoded.
TEST(Regression, FromJsonRefusesMoreValuesThanTheResultLimitHolds) {
  const std::size_t values = kMaxResultSize / sizeof(Value) + 1;
  const std::string pipe = "static:\"0,\" | strrepeat:" + std::to_string(values - 1) +
                           " | prefix:\"[\" | suffix:\"0]\" | fromjson";
  EXPECT_EQ(NewTransformer().Transform(pipe).message(), "result too large");
  EXPECT_EQ(describe(parseJSON(R"([0,[],{"a":[0,","]}])")), "list [0 [] map[a:[0 ,]]]");
}

}  // namespace
}  // namespace pipette::data
