// --tsv and --csv: one column per pipe, cells escaped (TSV) or quoted (CSV) so that every row is
// one record, an optional header row, and the same bytes whatever the threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/lines/record_columns.hpp"
#include "tests/cli/tool_process.hpp"

namespace {

using namespace pipette::tool_test;  // NOLINT: the helpers of every test here
using pipette::cli::appendCell;
using pipette::cli::ColumnFormat;

// Each format touches only what would break its own rows. TSV escapes tab, line feed, carriage
// return and the backslash that marks an escape; CSV quotes a cell with a comma, quote or line
// break and doubles the quotes inside. A tab is therefore plain in CSV, and a comma or quote plain
// in TSV.
TEST(Columns, CellsAreEscapedForTsvAndQuotedForCsv) {
  const struct {
    std::string cell, tsv, csv;
  } cases[] = {
      {"plain", "plain", "plain"},
      {"", "", ""},
      {"a,b", "a,b", "\"a,b\""},
      {"say \"hi\"", "say \"hi\"", "\"say \"\"hi\"\"\""},
      {"tab\there", "tab\\there", "tab\there"},
      {"two\nlines\r", "two\\nlines\\r", "\"two\nlines\r\""},
      {"back\\slash", "back\\\\slash", "back\\slash"},
      {" space ", " space ", " space "},
  };
  for (const auto& c : cases) {
    // appendCell adds to the end of its string, so each case starts with empty ones.
    std::string tsv, csv;
    appendCell(tsv, c.cell, ColumnFormat::kTsv);
    appendCell(csv, c.cell, ColumnFormat::kCsv);
    EXPECT_EQ(tsv, c.tsv) << c.cell;
    EXPECT_EQ(csv, c.csv) << c.cell;
  }
}

TEST(Columns, EachRecordIsARowOfItsPipesResults) {
  const std::string input =
      "{\"id\":1,\"name\":\"Ann, Lee\",\"tags\":[\"a\"]}\n"
      "{\"id\":2,\"name\":\"Bob\\t\\\"B\\\"\"}\n"
      "not json\n"
      "{\"id\":3,\"name\":7}\n";
  const std::string missing =
      "pipette: column 3: command 1: warning: index not found: tags (2 records, the first line "
      "2)\n";
  // The order of the -e options is the order of the columns, which is what makes tags column 3 in
  // the warning.
  const std::vector<std::string> pipes = {"-e", "index:id", "-e", "index:name", "-e", "index:tags"};
  std::vector<std::string> csv = {"-l", "--csv", "--header", "id,name,tags"};
  csv.insert(csv.end(), pipes.begin(), pipes.end());
  // A record that fails keeps its row, with empty cells.
  EXPECT_EQ(
      run(csv, input),
      (Outcome{1, "id,name,tags\n1,\"Ann, Lee\",[a]\n2,\"Bob\t\"\"B\"\"\",<nil>\n,,\n3,7,<nil>\n",
               "line 3: error: json: invalid character 'o' at offset 1\n" + missing}));
  // With --json a cell is first written as JSON and then escaped for TSV, so the \t that JSON
  // writes for the tab in Bob's name ends up with two backslashes. Strings keep their JSON quotes,
  // and a missing value is null instead of <nil>.
  std::vector<std::string> tsv = {"-l", "--tsv", "--json"};
  tsv.insert(tsv.end(), pipes.begin(), pipes.end());
  EXPECT_EQ(
      run(tsv, input),
      (Outcome{1,
               "1\t\"Ann, Lee\"\t[\"a\"]\n2\t\"Bob\\\\t\\\\\"B\\\\\"\"\tnull\n\t\t\n3\t7\tnull\n",
               "line 3: error: json: invalid character 'o' at offset 1\n" + missing}));
  // A cell whose pipe fails is empty, and its error names the column.
  EXPECT_EQ(run({"-l", "--tsv", "-e", "index:id", "-e", "index:name | toupper"},
                "{\"id\":1,\"name\":\"a\"}\n{\"id\":2,\"name\":7}\n"),
            (Outcome{1, "1\tA\n2\t\n",
                     "line 2: column 2: command 2: error: toupper is not a valid command for "
                     "value of type integer (7)\n"}));
  // One pipe, as an operand, is one column; --where keeps rows.
  EXPECT_EQ(run({"-l", "--csv", "index:name"}, "{\"name\":\"x,y\"}\n"), ok("\"x,y\"\n"));
  // A record that --where drops leaves no row at all, unlike one that fails, which leaves its
  // separators.
  EXPECT_EQ(run({"-l", "--csv", "--where", "index:id | eq:2", "-e", "index:id", "-e", "index:name"},
                "{\"id\":1,\"name\":\"a\"}\n{\"id\":2,\"name\":\"b\"}\n"),
            ok("2,b\n"));
}

TEST(Columns, AreTheSameWhateverTheThreads) {
  std::string input;
  for (int i = 0; i < 30000; ++i) {
    // The comma in every "s" forces quotes around the second cell of each row.
    input += "{\"i\":" + std::to_string(i) + ",\"s\":\"v," + std::to_string(i % 7) + "\"}\n";
  }
  std::vector<std::string> args = {"-l", "-j1",     "--csv", "--header",         "i,s",
                                   "-e", "index:i", "-e",    "index:s | toupper"};
  const Outcome one = run(args, input);
  EXPECT_EQ(one.status, 0);
  // The runs below are only compared with this one, so its start is checked against known text:
  // the header, then records 0 and 1 in input order.
  EXPECT_TRUE(one.out.starts_with("i,s\n0,\"V,0\"\n1,\"V,1\"\n")) << one.out.substr(0, 40);
  for (const char* jobs : {"-j2", "-j4"}) {
    args[1] = jobs;
    EXPECT_EQ(run(args, input), one) << jobs;
  }
}

TEST(Columns, UsageErrors) {
  const auto usage = [](const std::string& message) {
    return Outcome{2, "", "pipette: " + message + "\n" + std::string(kHint)};
  };
  EXPECT_EQ(run({"--csv", "x"}), usage("--csv needs --lines"));
  EXPECT_EQ(run({"-l", "--tsv", "--csv", "x"}), usage("--tsv cannot be combined with --csv"));
  EXPECT_EQ(run({"-l", "--header", "a", "x"}), usage("--header needs --tsv or --csv"));
  EXPECT_EQ(run({"-l", "--csv", "--header", "a,b", "-e", "x"}),
            usage("--header names 2 columns, and there are 1 pipes"));
  EXPECT_EQ(run({"-l", "--tsv", "-k", "x"}), usage("--tsv cannot be combined with --kind"));
  EXPECT_EQ(run({"-l", "--tsv", "--set", "a=x"}), usage("--tsv cannot be combined with --set"));
  // The x here belongs to --where, which only picks rows, so no pipe is left to make a column.
  EXPECT_EQ(run({"-l", "--tsv", "--where", "x"}), usage("--tsv needs a PIPE per column (-e PIPE)"));
}

}  // namespace
