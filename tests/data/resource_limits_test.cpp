// Long pipes: a pipe of a megabyte and 100,000 commands evaluates, whatever its commands are made
// of, and the size limits of limits.hpp hold for commands whose result grows by a product of
// their input and arguments. Time is measured by the benchmarks (bench/pipe_length_bench.cpp).
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "pipe_helpers.hpp"
#include "pipette/data/limits.hpp"

namespace pipette::data {
namespace {

using testing::describe;
using testing::run;

constexpr std::size_t kCommands = 100'000;
constexpr std::size_t kMegabyte = 1'000'000;

// `first`, then `step` repeated until the pipe holds `commands` commands.
std::string pipeOf(std::string_view first, std::string_view step, std::size_t commands) {
  std::string pipe(first);
  pipe.reserve(first.size() + (step.size() + 3) * commands);
  for (std::size_t i = 1; i < commands; ++i) {
    pipe += " | ";
    pipe += step;
  }
  return pipe;
}

TEST(LongPipes, OneHundredThousandCommandsInAMegabyte) {
  // Each round of five commands adds two bytes, takes them off again and changes the case.
  const std::string pipe =
      pipeOf("static:a", "prefix:\"ab\" | substr:2 | toupper | tolower | nop", kCommands / 5);
  ASSERT_GE(pipe.size(), kMegabyte);
  EXPECT_EQ(run(pipe), "string a");
}

TEST(LongPipes, OneHundredThousandLookupsRecordTheirMisses) {
  // A third of the commands miss a key, and each miss is recorded.
  const std::string pipe =
      pipeOf("index:m", "index:missing | static:\"{}\" | fromjson", kCommands / 3);
  ASSERT_GE(pipe.size(), kMegabyte);
  Transformer t = NewTransformer(AnyMap{{"m", Map{}}});
  EXPECT_EQ(describe(t.Transform(pipe)), "map map[]");
  ASSERT_EQ(t.errors().size(), kCommands / 3 - 1);
  EXPECT_EQ(t.errors().back().message, "index not found: missing");
}

TEST(LongPipes, AMegabyteOfSeparatorsIsNoCommand) {
  EXPECT_EQ(run(std::string(kMegabyte, '|')), "anymap map[]");
  EXPECT_EQ(run(std::string(kMegabyte, ':')), "anymap map[]");
}

TEST(LongPipes, AMegabyteOfArgumentsIsJoined) {
  // 500,000 unrecognised bytes, one token each, joined by static.
  std::string pipe = "static";
  for (std::size_t i = 0; i < kMegabyte / 2; ++i) pipe += ":,";
  const Result r = NewTransformer().Transform(pipe);
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r.value().asString(), std::string(kMegabyte / 2, ','));
}

TEST(LongPipes, AMegabyteOfOneQuotedArgument) {
  const std::string pipe = "static:\"" + std::string(kMegabyte, 'x') + "\" | length";
  EXPECT_EQ(run(pipe), "int 1000000");
}

// A result that would pass kMaxResultSize because of the product of a small value and a long
// argument is refused before it is built.
TEST(ResultSizeLimit, HoldsForProductsOfValueAndArgument) {
  static_assert(kMaxResultSize == std::size_t{1} << 30);
  const auto message = [](const std::string& pipe) {
    return std::string(NewTransformer().Transform(pipe).message());
  };
  // 32,768 matches, each replaced by 32,769 bytes: 2^30 + 32,768 bytes.
  const std::string replacement(32'769, 'y');
  EXPECT_EQ(message("static:a | strrepeat:32768 | replace:a:\"" + replacement + "\""),
            "result too large");
  // 32,767 breaks of 40,000 bytes between 32,768 words on lines of width 3.
  const std::string lineBreak(40'000, '-');
  EXPECT_EQ(message("static:\"ab \" | strrepeat:32768 | wordwrap:3:\"" + lineBreak + "\""),
            "result too large");
}

// prefix, suffix and ucfirst make a string a little longer than their value: at the limit, they
// refuse. Each value is made alone, a gigabyte at a time.
TEST(ResultSizeLimit, HoldsForCommandsThatLengthenTheValue) {
  static_assert(!passesResultLimit(kMaxResultSize - 1, 1) && passesResultLimit(kMaxResultSize, 1));
  static_assert(passesResultLimit(kMaxResultSize + 1) && !passesResultLimit(0, kMaxResultSize));
  static_assert(passesResultLimit(1, static_cast<std::size_t>(-1)));
  struct Row {
    std::string_view first;  // the value's first bytes, then 'a' up to kMaxResultSize bytes
    std::string_view pipe;
  };
  for (const Row& row : {
           Row{"", "index:v | prefix:x"}, Row{"", "index:v | suffix:\"\\u00e9\""},
           Row{"\xc9\x90", "index:v | ucfirst"},  // U+0250 upper-cases to U+2C6F, a byte longer
           Row{"\xff", "index:v | ucfirst"},      // an invalid byte becomes U+FFFD
       }) {
    std::string value(kMaxResultSize, 'a');
    value.replace(0, row.first.size(), row.first);
    AnyMap dataset;
    dataset.emplace("v", std::move(value));  // not copied, as from a list of entries
    Transformer t = NewTransformer(std::move(dataset));
    const Result r = t.Transform(row.pipe);
    // A failure names the size of what was made, not its gigabyte of text.
    EXPECT_EQ(
        r.ok() ? std::to_string(r.value().asString().size()) + " bytes" : std::string(r.message()),
        "result too large")
        << row.pipe;
  }
  // Within the limit they give what they always gave.
  EXPECT_EQ(run("static:\"\xc9\x90\" | ucfirst | prefix:x | suffix:y"), "string x\xe2\xb1\xafy");
}

}  // namespace
}  // namespace pipette::data
