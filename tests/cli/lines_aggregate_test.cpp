// --count-by and --sum: what a pipe's results over the records add up to, written at the end,
// the same whatever the threads, with memory bounded by the distinct values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/lines/record_aggregate.hpp"
#include "tests/cli/tool_process.hpp"

namespace {

using namespace pipette::tool_test;  // NOLINT: the helpers of every test here
using pipette::cli::AggregateKind;
using pipette::cli::RecordAggregate;

TEST(CountBy, WritesEachValueWithItsRecordsMostFrequentFirst) {
  const std::string input =
      "{\"l\":\"info\"}\n{\"l\":\"error\"}\n{\"l\":\"info\"}\n{}\n{\"l\":7}\n{\"l\":\"7\"}\n"
      "{\"l\":\"debug\"}\nnot json\n{\"l\":\"error\"}\n{\"l\":\"info\"}\n";
  const std::string errors = "line 8: error: json: invalid character 'o' at offset 1\n";
  const std::string missing =
      "pipette: --count-by: command 1: warning: index not found: l (1 record, the first line 4)\n";
  // Equal counts by value, byte for byte; the integer 7 and the string "7" are one value.
  EXPECT_EQ(run({"-l", "--count-by", "index:l"}, input),
            (Outcome{1, "3\tinfo\n2\t7\n2\terror\n1\t<nil>\n1\tdebug\n", errors + missing}));
  // The object's keys keep the order of the text form, by count and then by bytes, and the output
  // is compared as a string, so sorting the keys by name would fail here.
  EXPECT_EQ(run({"-l", "--count-by", "index:l", "--json"}, input),
            (Outcome{1, "{\"info\":3,\"7\":2,\"error\":2,\"\\u003cnil\\u003e\":1,\"debug\":1}\n",
                     errors + missing}));
  // With --where, only the records kept count.
  EXPECT_EQ(
      run({"-l", "--where", "index:l | eq:info | not", "--count-by", "index:l", "--missing=quiet"},
          input),
      (Outcome{1, "2\t7\n2\terror\n1\t<nil>\n1\tdebug\n", errors}));
  EXPECT_EQ(run({"-l", "--count-by", "index:l"}, ""), ok(""));
  EXPECT_EQ(run({"-l", "--count-by", "index:l", "--json"}, ""), ok("{}\n"));
}

TEST(Sum, WritesTheCountSumMinimumMaximumAndMeanOfTheNumbers) {
  const std::string input = "{\"n\":1}\n{\"n\":2.5}\n{\"n\":\"x\"}\n{\"n\":-4}\n{}\n";
  const std::string warnings =
      "pipette: --sum: warning: the result is of kind string, not a number: it is not counted (1 "
      "record, the first line 3)\n"
      "pipette: --sum: command 1: warning: index not found: n (1 record, the first line 5)\n"
      "pipette: --sum: warning: the result is of kind nil, not a number: it is not counted (1 "
      "record, the first line 5)\n";
  EXPECT_EQ(run({"-l", "--sum", "index:n"}, input),
            ok("count\t3\nsum\t-0.5\nmin\t-4\nmax\t2.5\nmean\t-0.16666666666666666\n", warnings));
  EXPECT_EQ(run({"-l", "--sum", "index:n", "--json"}, input),
            ok("{\"count\":3,\"sum\":-0.5,\"min\":-4,\"max\":2.5,\"mean\":-0.16666666666666666}\n",
               warnings));
  // Integers are summed exactly, past 64 bits; floats exactly, rounded once.
  EXPECT_EQ(run({"-l", "--sum", "index:n"},
                "{\"n\":9223372036854775807}\n{\"n\":9223372036854775807}\n{\"n\":1}\n"),
            ok("count\t3\nsum\t18446744073709551615\nmin\t1\nmax\t9223372036854775807\n"
               "mean\t6148914691236517000\n"));
  // Added as doubles in this order, 1e100 + 1 is 1e100 again and the sum would end at 0; the 1 has
  // to survive until the large terms cancel.
  EXPECT_EQ(run({"-l", "--sum", "index:n"}, "{\"n\":1e100}\n{\"n\":1}\n{\"n\":-1e100}\n"),
            ok("count\t3\nsum\t1\nmin\t-1e+100\nmax\t1e+100\nmean\t0.3333333333333333\n"));
  // The sum of no numbers is 0, but there is no smallest, largest or mean one, hence the nulls.
  EXPECT_EQ(run({"-l", "--sum", "index:n", "--json"}, ""),
            ok("{\"count\":0,\"sum\":0,\"min\":null,\"max\":null,\"mean\":null}\n"));
}

TEST(Aggregates, AreTheSameWhateverTheThreads) {
  // Enough records for many chunks, with floats whose naive sum depends on the order.
  std::string input;
  for (int i = 0; i < 60000; ++i) {
    // Doubles near 1e16 lie 2 apart, so 1e16 + 0.1 is 1e16 and a plain running sum loses the 0.1.
    // Which ones it loses would depend on where the chunks are cut.
    input += "{\"k\":\"v" + std::to_string(i % 37) + "\",\"x\":" +
             (i % 3 == 0   ? "1e16"
              : i % 3 == 1 ? "0.1"
                           : "-1e16") +
             ",\"pad\":\"" + std::string(30, 'p') + "\"}\n";
  }
  for (const std::vector<std::string>& aggregate :
       {std::vector<std::string>{"--count-by", "index:k"},
        std::vector<std::string>{"--sum", "index:x"},
        std::vector<std::string>{"--sum", "index:x", "--json"}}) {
    // The thread count must stay at index 1, where the loop below overwrites it.
    std::vector<std::string> args = {"-l", "-j1"};
    args.insert(args.end(), aggregate.begin(), aggregate.end());
    const Outcome one = run(args, input);
    EXPECT_EQ(one.status, 0);
    for (const char* jobs : {"-j2", "-j4", "-j7"}) {
      args[1] = jobs;
      EXPECT_EQ(run(args, input), one) << jobs << " " << aggregate[0];
    }
  }
  // The exact sum of 20,000 times 0.1 rounded once.
  std::vector<std::string> args = {"-l", "-j4", "--sum", "index:x"};
  // The 26 characters end at the minus sign of the minimum. 20000 times the double nearest 0.1 is
  // about 1.11e-13 above 2000, less than half the spacing of doubles there (1.14e-13), so one
  // rounding gives 2000.
  EXPECT_EQ(run(args, input).out.substr(0, 26), "count\t60000\nsum\t2000\nmin\t-");
}

TEST(Aggregates, UsageErrors) {
  const auto usage = [](const std::string& message) {
    return Outcome{2, "", "pipette: " + message + "\n" + std::string(kHint)};
  };
  EXPECT_EQ(run({"--count-by", "index:a"}), usage("--count-by needs --lines"));
  EXPECT_EQ(run({"-l", "--count-by", "index:a", "--sum", "index:b"}),
            usage("option \"--sum\" cannot be combined with --count-by: give one of them"));
  EXPECT_EQ(run({"-l", "--sum", "index:a", "-e", "index:b"}),
            usage("--sum cannot be combined with a PIPE: it writes what PIPE adds up to"));
  EXPECT_EQ(run({"-l", "--sum", "index:a", "--set", "a=static:1"}),
            usage("--sum cannot be combined with --set"));
  EXPECT_EQ(run({"-l", "-k", "--count-by", "index:a"}),
            usage("--count-by cannot be combined with --kind"));
}

TEST(Aggregates, PastTheLimitTheOtherValuesAreCountedTogether) {
  RecordAggregate early, late;
  for (std::size_t i = 0; i < RecordAggregate::kMaxDistinct; ++i) {
    ASSERT_TRUE(early.add(AggregateKind::kCountBy, pipette::data::Value(std::to_string(i))));
  }
  // A full table still counts the values it holds: "0" reaches 2 here, and "1" does in the merge.
  ASSERT_TRUE(early.add(AggregateKind::kCountBy, pipette::data::Value("0")));
  ASSERT_TRUE(late.add(AggregateKind::kCountBy, pipette::data::Value("new")));
  ASSERT_TRUE(late.add(AggregateKind::kCountBy, pipette::data::Value("1")));
  // "new" finds no room and goes to the others, which "newer" then raises to 2.
  early.merge(late);
  ASSERT_TRUE(early.add(AggregateKind::kCountBy, pipette::data::Value("newer")));
  std::string out, messages;
  early.appendResults(AggregateKind::kCountBy, out, messages, false);
  EXPECT_TRUE(out.starts_with("2\t0\n2\t1\n1\t10\n")) << out.substr(0, 100);
  // The others come last whatever their count: 2 would otherwise put them near the top.
  EXPECT_TRUE(out.ends_with("\n1\t999999\n2\t(other values)\n")) << out.substr(out.size() - 100);
  EXPECT_EQ(messages,
            "pipette: --count-by: warning: more than 1000000 distinct values: the records of the "
            "others (2) are counted together as (other values)\n");
}

}  // namespace
