// Faults found by fuzzing and by the resource tests, each pinned by the input that showed it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pipe_helpers.hpp"
#include "pipette/data/limits.hpp"
#include "pipette/data/text/json_reader.hpp"

namespace pipette::data {
namespace {

using testing::describe;
using testing::run;

// fromjson built some fifty bytes of values for each byte of its text, and a string may hold a
// gigabyte, so that a pipe of a few dozen bytes asked for tens of gigabytes:
//   static:"[]," | strrepeat:350000000 | prefix:"[" | suffix:"[]]" | fromjson
// A count of the values before decoding then let texts of empty objects through at twice the
// limit. The memory of the values is now counted as they are made, against kMaxResultSize (here
// a smaller limit, with the same counting: see json_memory_test.cpp).
TEST(Regression, FromJsonRefusesValuesBeyondItsMemoryLimit) {
  constexpr std::size_t kLimit = std::size_t{1} << 20;
  std::string text = "[";
  for (std::size_t i = 0; i < kLimit / sizeof(Value); ++i) text += "0,";
  text += "0]";
  EXPECT_EQ(parseJSON(text, kLimit).message(), "result too large");
  EXPECT_EQ(describe(parseJSON(R"([0,[],{"a":[0,","]}])", kLimit)), "list [0 [] map[a:[0 ,]]]");
}

// toupper, tolower and reverse write each invalid byte as the three bytes of U+FFFD (ucwords those
// at word starts), and built strings of up to three times kMaxResultSize without looking. Found by
// the Transform fuzzer: a static of invalid bytes, strrepeat:57 twice, then lower.
TEST(Regression, CaseMappingAndReverseStayWithinTheResultLimit) {
  const std::size_t third = kMaxResultSize / 3 + 1;
  const AnyMap dataset = {{"invalid", std::string(third, '\xff')},
                          {"ascii", std::string(third, 'a')}};
  const auto message = [&dataset](std::string_view pipe) {
    Transformer t = NewTransformer(dataset);
    return std::string(t.Transform(pipe).message());
  };
  for (std::string_view command : {"toupper", "reverse"}) {
    EXPECT_EQ(message("index:invalid | " + std::string(command)), "result too large") << command;
  }
  // Counted, but within the limit: an ASCII value keeps its length.
  EXPECT_EQ(run("index:ascii | toupper | length", dataset), "int " + std::to_string(third));
}

}  // namespace
}  // namespace pipette::data
