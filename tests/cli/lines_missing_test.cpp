// What the lines mode does with the records' warnings (--missing): each said once at the end with
// its count and first record, every one as it comes, or none; errors are written whatever it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/lines/record_tally.hpp"
#include "tests/cli/tool_process.hpp"

namespace {

using namespace pipette::tool_test;  // NOLINT: the helpers of every test here
using pipette::cli::WarningTally;

// Records of which every third lacks "a", every fifth lacks "b", and the 7th fails: long enough
// to be cut into several chunks with -j.
std::string records(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    if (i == 7) {
      text += "oops\n";
      continue;
    }
    text += "{";
    if (i % 3 != 0) text += "\"a\":\"v" + std::to_string(i % 10) + "\",";
    if (i % 5 != 0) text += "\"b\":\"w\",";
    // "pad" is in every record and comes last, so the commas written after "a" and "b" are always
    // followed by a key, even in record 15, which has neither.
    text += "\"pad\":\"" + std::string(40, 'p') + "\"}\n";
  }
  return text;
}

TEST(Missing, CountSaysEachWarningOnceInTheOrderFirstSeenWhateverTheThreads) {
  const int count = 20000;
  const TempFile first("first.jsonl", records(count));
  const TempFile second("second.jsonl", "{\"b\":\"w\"}\n{\"c\":1}\n");
  const std::vector<std::string> pipe = {"--where", "index:b | eq:w", "-e",
                                         "index:a", first.path(),     second.path()};
  const std::string errors = first.path() + ":7: error: json: invalid character 'o' at offset 0\n";
  // The records kept (with "b") that lack "a", and those that lack "b"; one more of each in the
  // second file.
  int noA = 1, noB = 1;
  for (int i = 1; i <= count; ++i) {
    noA += i % 3 == 0 && i % 5 != 0;
    noB += i % 5 == 0;
  }
  const std::string summary = "pipette: command 1: warning: index not found: a (" +
                              std::to_string(noA) + " records, the first " + first.path() +
                              ":3)\n" +
                              "pipette: --where: command 1: warning: index not found: b (" +
                              std::to_string(noB) + " records, the first " + first.path() + ":5)\n";
  std::vector<std::string> args = {"-l", "-j1"};
  args.insert(args.end(), pipe.begin(), pipe.end());
  const Outcome one = run(args);
  EXPECT_EQ(one.status, 1);
  // This stops the test if the warnings were written one by one, before the comparison below would
  // print thousands of them.
  ASSERT_LT(one.err.size(), 4096u);
  EXPECT_EQ(one.err, errors + summary);
  args[1] = "-j4";
  EXPECT_EQ(run(args), one);
  // This replaces the -j option as well, so the run has the default number of threads; an equal
  // outcome also shows that count is what --missing does when it is not given.
  args[1] = "--missing=count";
  EXPECT_EQ(run(args), one);
}

TEST(Missing, WarnWritesEveryOneAndQuietNoneButErrorsAlways) {
  const std::string input = "{\"a\":\"x\"}\n{}\n{\"a\":1}\n{}\n";
  const std::vector<std::string> pipe = {"index:a | toupper"};
  const std::string error =
      "line 3: command 2: error: toupper is not a valid command for value of "
      "type integer (1)\n";
  // A missing index is only a warning and yields nil, which toupper then refuses, so one record
  // gives two messages. Under quiet the first goes and the second stays.
  const std::string nil2 =
      "line 2: command 1: warning: index not found: a\n"
      "line 2: command 2: error: toupper is not a valid command for value of "
      "type nil\n";
  const std::string nil4 =
      "line 4: command 1: warning: index not found: a\n"
      "line 4: command 2: error: toupper is not a valid command for value of "
      "type nil\n";
  EXPECT_EQ(run({"-l", "--missing=warn", "index:a | toupper"}, input),
            (Outcome{1, "X\n<nil>\n<nil>\n<nil>\n", nil2 + error + nil4}));
  EXPECT_EQ(run({"-l", "--missing", "quiet", "index:a | toupper"}, input),
            (Outcome{1, "X\n<nil>\n<nil>\n<nil>\n",
                     "line 2: command 2: error: toupper is not a valid command for value of type "
                     "nil\n" +
                         error +
                         "line 4: command 2: error: toupper is not a valid command for value of "
                         "type nil\n"}));
  EXPECT_EQ(run({"-l", "--missing=some", "index:a"}),
            (Outcome{2, "",
                     "pipette: option \"--missing\" needs warn, count or quiet, not \"some\"\n" +
                         std::string(kHint)}));
  EXPECT_EQ(run({"--missing=quiet", "index:a"}),
            (Outcome{2, "", "pipette: --missing needs --lines\n" + std::string(kHint)}));
}

TEST(Missing, TalliesMergeInInputOrderAndKeepABoundedNumberOfKinds) {
  WarningTally early, late;
  early.add("command 1: ", "index not found: a", "line 2");
  late.add("command 2: ", "index not found: b", "line 9");
  late.add("command 1: ", "index not found: a", "line 8");
  early.merge(late);
  std::string shown;
  early.appendSummary(shown, {});
  EXPECT_EQ(shown,
            "pipette: command 1: warning: index not found: a (2 records, the first line 2)\n"
            "pipette: command 2: warning: index not found: b (1 record, the first line 9)\n");

  WarningTally many;
  for (std::size_t i = 0; i < WarningTally::kMaxKinds + 2; ++i) {
    many.add("", "index not found: k" + std::to_string(i), "line " + std::to_string(i + 1));
  }
  // appendSummary adds to the string it is given, so the first summary has to go.
  shown.clear();
  many.appendSummary(shown, {});
  EXPECT_TRUE(
      shown.ends_with("pipette: warning: more than 1000 distinct warnings: the others (2 "
                      "records, the first line 1001)\n"))
      << shown.substr(shown.size() - 200);
}

}  // namespace
