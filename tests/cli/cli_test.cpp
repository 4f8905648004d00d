// The pipette tool end to end: each test runs the built program and checks its standard output,
// standard error and exit status whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "pipette/data/vocabulary.hpp"
#include "tests/cli/tool_process.hpp"

namespace {

using namespace pipette::tool_test;  // NOLINT: the helpers of every test here

struct Case {
  std::vector<std::string> args;
  Outcome expected;
  std::string_view input = {};
};

void PrintTo(const Case& c, std::ostream* os) {
  for (const std::string& a : c.args) *os << "'" << a << "' ";
}

// `text` `count` times over.
std::string repeated(std::string_view text, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out.append(text);
  return out;
}

class OneEvaluation : public ::testing::TestWithParam<Case> {};

TEST_P(OneEvaluation, WritesResultMessagesAndStatus) {
  EXPECT_EQ(run(GetParam().args, GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, OneEvaluation,
    ::testing::Values(
        Case{{"static:AtEst | strtolower | strtoupper | prefix:b | md5"},
             ok(std::string(kDigest) + "\n")},
        Case{{"-k", "static:AtEst | strtolower | strtoupper | prefix:b"}, ok("string\tbATEST\n")},
        Case{{"--kind", "static:42"}, ok("int64\t42\n")},
        Case{{"-k", "static:4.5"}, ok("float64\t4.5\n")},
        Case{{""}, ok("map[]\n")},  // no commands: the empty dataset
        Case{{"--json", R"(static:"a<b")"}, ok("\"a\\u003cb\"\n")},
        Case{{"--json", "-k", ""}, ok("anymap\t{}\n")},
        // A pipe that starts with `-` after `--`: the word of subtract, without its argument.
        Case{{"--", "-"},
             {3, "", "error: missing argument SUBTRAHEND for '-' (- SUBTRAHEND)\n  -\n  ^\n"}}));

// Each diagnostic shows the part of the pipe it is about, as a compiler shows its messages.
INSTANTIATE_TEST_SUITE_P(
    Messages, OneEvaluation,
    ::testing::Values(
        // A failed lookup is a warning; the evaluation goes on with nil.
        Case{{"-k", "index:x"},
             ok("nil\t<nil>\n", "warning: index not found: x\n  index:x\n  ^~~~~~~\n")},
        Case{{"index:x | isnull"},
             ok("true\n", "warning: index not found: x\n  index:x | isnull\n  ^~~~~~~\n")},
        // Warnings come first, then the error; nothing goes to standard output.
        Case{{"index:a | index:b"},
             {1, "",
              "warning: index not found: a\n  index:a | index:b\n  ^~~~~~~\n"
              "error: invalid index command\n  index:a | index:b\n            ^~~~~~~\n"}},
        // A value without a JSON form is no fault of a command.
        Case{{"--json", "static:1e308 | multiply:10"},
             {1, "", "error: json: unsupported value: +Inf\n"}},
        // Bytes that could break a message line or are not UTF-8 are written as escapes, in the
        // message and in the pipe shown under it (its first line, the caret counting the escape).
        Case{{"index:\"a\xff\nb\xc3\xa9\""},
             ok("<nil>\n",
                "warning: index not found: a\\xff\\nb\xc3\xa9\n  index:\"a\\xff\n  "
                "^~~~~~~~~~~~\n")}));

// A pipe that does not compile is refused before anything is read or evaluated (exit status 3),
// with every fault it has; warnings of compiling do not stop it.
INSTANTIATE_TEST_SUITE_P(
    Compiling, OneEvaluation,
    ::testing::Values(
        Case{{"static:Bob | strtolowr"},
             {3, "",
              "error: unknown command 'strtolowr'; did you mean 'strtolower'?\n"
              "  static:Bob | strtolowr\n               ^~~~~~~~~\n"
              "               strtolower\n"}},
        Case{{"-d", "/nonexistent/x.json", "static:a | md55 | index:address"},
             {3, "",
              "error: unknown command 'md55'; did you mean 'md5'?\n"
              "  static:a | md55 | index:address\n             ^~~~\n             md5\n"
              "error: 'address' is not one argument: it reads as 'add' and 'ress'; quote it: "
              "\"address\"\n"
              "  static:a | md55 | index:address\n                          ^~~~~~~\n"
              "                          \"address\"\n"}},
        Case{{"-l", "static:\"ab"},
             {3, "", "error: unterminated quoted string\n  static:\"ab\n         ^~~\n"},
             "{}\n"},
        Case{{"static:a | strpad:3:x:lft"},
             ok("axx\n",
                "warning: 'lft' is not a TYPE of 'strpad' (left, right or both); it reads as "
                "right\n  static:a | strpad:3:x:lft\n                        ^~~\n"
                "                        left\n")},
        // A long pipe is shown as a window around the part.
        Case{
            {"static:" + std::string(200, 'a') + " | frobnicate | prefix:" + std::string(100, 'b')},
            {3, "",
             "error: unknown command 'frobnicate'\n  ..." + std::string(37, 'a') +
                 " | frobnicate | prefix:" + std::string(30, 'b') + "...\n" + std::string(45, ' ') +
                 "^~~~~~~~~~\n"}},
        // The window counts columns, not bytes: a character of four bytes takes one, an
        // invalid byte the four of its escape; far beyond the window the line is not read.
        Case{
            {"--check", "static:" + repeated("\U0001F600", 300) + " | tolowr | prefix:\"" +
                            std::string(600, '\xff') + "\""},
            {3, "",
             "error: unknown command 'tolowr'; did you mean 'tolower'?\n  ..." +
                 repeated("\U0001F600", 37) + " | tolowr | prefix:\"" + repeated("\\xff", 7) +
                 "...\n" + std::string(45, ' ') + "^~~~~~\n" + std::string(45, ' ') + "tolower\n"}},
        // --check shows what compiling says and evaluates nothing.
        Case{{"--check", "static:AtEst | strtolower"}, ok("")},
        Case{{"--check", "--builtin-only", "-d", "/nonexistent/x.json", "static:a | join"},
             {3, "",
              "error: 'join' is served by no kind of value\n  static:a | join\n"
              "             ^~~~\n"}},
        // Pipes compile against the extras unless --builtin-only is given; --lenient evaluates
        // as Transform does, which knows none of them (`??` is equals with the argument `?`).
        Case{{"static:5 | >= 3"}, ok("true\n")},
        Case{{"--check", "static:5 | >= abc"},
             {3, "",
              "error: '>=' compares a number with the text 'abc'\n  static:5 | >= abc\n"
              "             ^~~~~~\n"}},
        Case{{"--check", "--builtin-only", "static:5 | >= 3"},
             {3, "", "error: unknown command '>='\n  static:5 | >= 3\n             ^~\n"}},
        Case{{"--lenient", "static:a | ?? b"}, ok("false\n")},
        Case{{"--check", "--lenient", "x"},
             {2, "", "pipette: --check cannot be combined with --lenient\n" + std::string(kHint)}},
        // A fix-it line stands under the place of its fix, which may begin before the part.
        Case{{"--check", "static:5 | add:-3"},
             {3, "",
              "error: numbers carry no sign: '-3' reads as the word '-' and the number 3; to "
              "subtract 3, write 'subtract:3'\n"
              "  static:5 | add:-3\n                 ^~\n             subtract:3\n"}},
        // --fix writes the pipe with every fix applied, compiling the fixed pipe again: the
        // arguments of a word mended are checked too.
        Case{{"--check", "--fix", "static:a | strpad:3:x:lft"},
             ok("static:a | strpad:3:x:left\n",
                "warning: 'lft' is not a TYPE of 'strpad' (left, right or both); it reads as "
                "right\n  static:a | strpad:3:x:lft\n                        ^~~\n"
                "                        left\n")},
        Case{{"--check", "--fix", "--", "statc:Bob | strtolowr | index:address"},
             ok("static:Bob | strtolower | index:\"address\"\n",
                "error: unknown command 'statc'; did you mean 'static'?\n"
                "  statc:Bob | strtolowr | index:address\n  ^~~~~\n  static\n"
                "error: unknown command 'strtolowr'; did you mean 'strtolower'?\n"
                "  statc:Bob | strtolowr | index:address\n              ^~~~~~~~~\n"
                "              strtolower\n"
                "error: 'address' is not one argument: it reads as 'add' and 'ress'; quote it: "
                "\"address\"\n"
                "  statc:Bob | strtolowr | index:address\n"
                "                                ^~~~~~~\n"
                "                                \"address\"\n")},
        Case{{"--check", "--fix", "static:a | md55:x"},
             {3, "",
              "error: unknown command 'md55'; did you mean 'md5'?\n"
              "  static:a | md55:x\n             ^~~~\n             md5\n"
              "pipette: --fix: in the fixed pipe:\n"
              "error: too many arguments for 'md5' (it takes none)\n"
              "  static:a | md5:x\n                 ^\n"
              "pipette: --fix: no fix for: too many arguments for 'md5' (it takes none)\n"}},
        Case{{"--check", "--fix", "static:\"ab"},
             {3, "",
              "error: unterminated quoted string\n  static:\"ab\n         ^~~\n"
              "pipette: --fix: no fix for: unterminated quoted string\n"}},
        Case{{"--fix", "x"}, {2, "", "pipette: --fix needs --check\n" + std::string(kHint)}},
        Case{{"-l", "--check", "--fix", "--where", "isnull", "-e", "x"},
             {2, "",
              "pipette: --fix mends one PIPE: it cannot be combined with --set or --where\n" +
                  std::string(kHint)}}));

// --lenient evaluates as Transform does and writes what the tool wrote before it compiled pipes.
INSTANTIATE_TEST_SUITE_P(
    Lenient, OneEvaluation,
    ::testing::Values(
        Case{{"--lenient", "static:Bob | strtolowr"}, ok("Bob\n")},
        Case{{"--lenient", "static:5 | add:-3"}, ok("5\n")},
        Case{{"--lenient", "--", "-"},
             {1, "", "error: - is not a valid command for value of type map\n"}},
        Case{{"--lenient", "-k", "index:x"}, ok("nil\t<nil>\n", "warning: index not found: x\n")},
        Case{{"--lenient", "index:a | index:b"},
             {1, "", "warning: index not found: a\nerror: invalid index command\n"}}));

INSTANTIATE_TEST_SUITE_P(
    UsageErrors, OneEvaluation,
    ::testing::Values(
        Case{{}, {2, "", "pipette: missing PIPE\n" + std::string(kHint)}},
        Case{{"-k"}, {2, "", "pipette: missing PIPE\n" + std::string(kHint)}},
        Case{{"--bogus", "x"},
             {2, "", "pipette: unknown option \"--bogus\"\n" + std::string(kHint)}},
        Case{{"-kx", "x"}, {2, "", "pipette: unknown option \"-x\"\n" + std::string(kHint)}},
        Case{{"a", "b"}, {2, "", "pipette: unexpected operand \"b\"\n" + std::string(kHint)}},
        Case{{"x", "-d"}, {2, "", "pipette: option \"-d\" needs a FILE\n" + std::string(kHint)}},
        Case{{"--dataset=", "x"},
             {2, "", "pipette: option \"--dataset\" needs a FILE\n" + std::string(kHint)}},
        Case{{"--json=yes", "x"},
             {2, "", "pipette: option \"--json\" takes no value\n" + std::string(kHint)}},
        Case{{"-l", "x", "-j"},
             {2, "", "pipette: option \"-j\" needs a number\n" + std::string(kHint)}},
        Case{{"-l", "-j0", "x"},
             {2, "",
              "pipette: option \"-j\" needs a number from 1 to 1024, not \"0\"\n" +
                  std::string(kHint)}},
        Case{{"-l", "--jobs=many", "x"},
             {2, "",
              "pipette: option \"--jobs\" needs a number from 1 to 1024, not \"many\"\n" +
                  std::string(kHint)}}));

// --commands, --help and --version take no PIPE and read every argument, wherever they stand.
INSTANTIATE_TEST_SUITE_P(
    Texts, OneEvaluation,
    ::testing::Values(
        Case{{"--version"}, ok("pipette 0.1.0\n")},
        Case{{"-k", "--version", "--json"}, ok("pipette 0.1.0\n")},
        Case{{"--commands", "x"},
             {2, "", "pipette: --commands takes no PIPE\n" + std::string(kHint)}},
        Case{{"--help", "extra"}, {2, "", "pipette: --help takes no PIPE\n" + std::string(kHint)}},
        Case{{"extra", "-kh"}, {2, "", "pipette: -h takes no PIPE\n" + std::string(kHint)}},
        Case{{"--version", "extra"},
             {2, "", "pipette: --version takes no PIPE\n" + std::string(kHint)}},
        Case{{"--version", "--", "-"},
             {2, "", "pipette: --version takes no PIPE\n" + std::string(kHint)}},
        Case{{"--version", "--bogus"},
             {2, "", "pipette: unknown option \"--bogus\"\n" + std::string(kHint)}},
        Case{{"--help", "-d"},
             {2, "", "pipette: option \"-d\" needs a FILE\n" + std::string(kHint)}},
        Case{{"--help", "--version"},
             {2, "", "pipette: --help cannot be combined with --version\n" + std::string(kHint)}},
        Case{{"--commands", "-h"},
             {2, "", "pipette: --commands cannot be combined with -h\n" + std::string(kHint)}}));

TEST(Help, ShowsUsageAndExamples) {
  for (const char* option : {"-h", "--help"}) {
    const Outcome o = run({option});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(o.out.starts_with("Usage: pipette [OPTIONS] [--] PIPE\n")) << o.out;
    EXPECT_NE(o.out.find("Examples:"), std::string::npos);
  }
}

class Dataset : public ::testing::Test {
 protected:
  const TempFile dataset{"dataset.json", R"({"a":{"b":[1,2.5,"x",null,true]},"n":7})"};
  const std::string& file = dataset.path();
};

TEST_F(Dataset, IsTheJsonObjectOfTheFile) {
  EXPECT_EQ(run({"-k", "-d", file, "index:n"}), ok("int64\t7\n"));
  EXPECT_EQ(run({"--dataset=" + file, "index:a"}), ok("map[b:[1 2.5 x <nil> true]]\n"));
  EXPECT_EQ(run({"-kd" + file, "--json", ""}),
            ok("anymap\t{\"a\":{\"b\":[1,2.5,\"x\",null,true]},\"n\":7}\n"));
  EXPECT_EQ(run({"-d", "-", "index:s"}, R"({"s":"AtEst"})"), ok("AtEst\n"));
}

TEST_F(Dataset, FaultsNameTheFile) {
  const TempFile badFile{"bad.json", R"({"a": x})"};
  const TempFile listFile{"list.json", "[1]"};
  const std::string& bad = badFile.path();
  const std::string& list = listFile.path();
  const std::string dir = ::testing::TempDir();
  EXPECT_EQ(run({"-d", bad, "index:a"}),
            (Outcome{2, "", "pipette: " + bad + ": json: invalid character 'x' at offset 6\n"}));
  EXPECT_EQ(
      run({"-d", list, "index:a"}),
      (Outcome{2, "",
               "pipette: " + list + ": json: top-level value is not an object at offset 0\n"}));
  EXPECT_EQ(
      run({"-d", "-", "index:a"}, "{\"a\":"),
      (Outcome{2, "", "pipette: standard input: json: unexpected end of input at offset 5\n"}));
  EXPECT_EQ(
      run({"-d", file + ".missing", "index:a"}),
      (Outcome{2, "", "pipette: cannot open " + file + ".missing: No such file or directory\n"}));
  EXPECT_EQ(run({"-d", dir, "index:a"}),
            (Outcome{2, "", "pipette: cannot read " + dir + ": Is a directory\n"}));
}

TEST(Lines, OneOutputLinePerRecordAlignedAroundFailures) {
  // Line 2 is blank (skipped), 4 is no JSON, 5 no object, 6 fails to evaluate, 7 holds a NUL
  // byte, 8 is a warning, and the last line has no line feed.
  const std::string input = std::string(
                                "{\"name\":\"AtEst\"}\n"
                                "\n"
                                "{\"name\":\"bATEST\"}\r\n"
                                "not json\n"
                                "[1]\n"
                                "{\"name\":[1]}\n"
                                "{\"name\":\"a") +
                            '\0' + "\"}\n{}\n \t\n{\"name\":\"B\"}";
  EXPECT_EQ(
      run({"--lines", "--missing=warn", "index:name | md5"}, input),
      (Outcome{1,
               "7a95cf8adce61e857f4dffa4178ab483\n" + std::string(kDigest) +
                   "\n<nil>\n<nil>\n<nil>\n<nil>\n<nil>\n9d5ed678fe57bcca610140957afab571\n",
               "line 4: error: json: invalid character 'o' at offset 1\n"
               "line 5: error: json: top-level value is not an object at offset 0\n"
               "line 6: command 2: error: md5 is not a valid command for string\n"
               "line 7: error: json: invalid character '\\x00' in string literal at offset 10\n"
               "line 8: command 1: warning: index not found: name\n"
               "line 8: command 2: error: md5 is not a valid command for value of type nil\n"}));
  // --lenient writes the messages as the lines mode wrote them before pipes were compiled.
  EXPECT_EQ(
      run({"--lines", "--missing=warn", "--lenient", "index:name | md5"}, "{\"name\":[1]}\n{}\n"),
      (Outcome{1, "<nil>\n<nil>\n",
               "line 1: error: md5 is not a valid command for string\n"
               "line 2: warning: index not found: name\n"
               "line 2: error: md5 is not a valid command for value of type nil\n"}));
}

TEST(Lines, EachResultStandsAloneWhateverTheRecordBeforeLeft) {
  // Results long and short, strings and others, after one another: none shows the one before.
  const std::string input =
      "{\"v\":\"a string longer than any held in place\"}\n"
      "{\"v\":\"ab\"}\n"
      "{\"v\":7}\n"
      "{\"v\":\"another string that is long enough\"}\n"
      "{\"v\":{\"k\":\"c\"}}\n"
      "{}\n"
      "{\"v\":\"\"}\n";
  EXPECT_EQ(
      run({"-l", "-k", "--missing=warn", "index:v | strtoupper"}, input),
      (Outcome{
          1,
          "string\tA STRING LONGER THAN ANY HELD IN PLACE\nstring\tAB\nnil\t<nil>\n"
          "string\tANOTHER STRING THAT IS LONG ENOUGH\nnil\t<nil>\nnil\t<nil>\n"
          "string\t\n",
          "line 3: command 2: error: strtoupper is not a valid command for value of type integer "
          "(7)\n"
          "line 5: command 2: error: strtoupper is not a valid command for value of type map\n"
          "line 6: command 1: warning: index not found: v\n"
          "line 6: command 2: error: strtoupper is not a valid command for value of "
          "type nil\n"}));
  // A pipe that reads the whole record, its results growing and shrinking.
  EXPECT_EQ(run({"-l", "tojson | strtoupper"},
                "{\"v\":\"a string longer than sixteen\"}\n{}\n"
                "{\"a\":1}\n{\"v\":\"long enough again, surely\"}\n"),
            ok("{\"V\":\"A STRING LONGER THAN SIXTEEN\"}\n{}\n{\"A\":1}\n"
               "{\"V\":\"LONG ENOUGH AGAIN, SURELY\"}\n"));
  // --where and every --set evaluate one after another over each record, each result its own.
  EXPECT_EQ(run({"-l", "--missing=warn", "--where", "index:v | isnull | not", "--set",
                 "a=index:v | md5", "--set", "b=index:v", "--set", "c=index:w | strtoupper"},
                "{\"v\":\"x\",\"w\":\"a string longer than sixteen\"}\n{\"v\":1}\n"
                "{\"v\":\"yy\",\"w\":\"z\"}\n"),
            (Outcome{1,
                     "{\"v\":\"x\",\"w\":\"a string longer than sixteen\","
                     "\"a\":\"9dd4e461268c8034f5c8564e155c67a6\",\"b\":\"x\","
                     "\"c\":\"A STRING LONGER THAN SIXTEEN\"}\n"
                     "{\"v\":1}\n"
                     "{\"v\":\"yy\",\"w\":\"z\",\"a\":\"2fb1c5cf58867b5bbc9a1b145a86f3a0\","
                     "\"b\":\"yy\",\"c\":\"Z\"}\n",
                     "line 2: --set a: command 2: error: md5 is not a valid command for value of "
                     "type integer (1)\n"
                     "line 2: --set c: command 1: warning: index not found: w\n"
                     "line 2: --set c: command 2: error: strtoupper is not a valid command for "
                     "value of type nil\n"}));
}

TEST(Lines, FormsAndFileInput) {
  const TempFile records{"records.jsonl", "{\"n\":7}\n{\"n\":\"x\"}\n{}\n"};
  const std::string& file = records.path();
  EXPECT_EQ(
      run({"-lk", "--missing=warn", "-d", file, "index:n"}),
      ok("int64\t7\nstring\tx\nnil\t<nil>\n", "line 3: command 1: warning: index not found: n\n"));
  // With --json a string is written as JSON, not as its bytes.
  EXPECT_EQ(run({"-l", "--json", "--missing=quiet", "-d", file, "index:n"}),
            ok("7\n\"x\"\nnull\n"));
  // With --json a failed record writes null, so that every line stays JSON.
  EXPECT_EQ(run({"-l", "--json", "index:n | tojson | index:x"}, "{\"n\":1}\n{\"n\":\"x\"}\n"),
            (Outcome{1, "null\nnull\n",
                     "line 1: command 3: error: invalid index command\n"
                     "line 2: command 3: error: invalid index command\n"}));
  EXPECT_EQ(
      run({"-l", "-d", file + ".missing", "index:a"}),
      (Outcome{2, "", "pipette: cannot open " + file + ".missing: No such file or directory\n"}));
  EXPECT_EQ(run({"-l", "index:a"}, ""), ok(""));
}

TEST(Lines, LongLinesAndManyRecords) {
  // A 3 MB record, longer than the reader's block, between two short ones.
  const std::string big(3 << 20, 'y');
  const Outcome o = run({"-l", "index:s | md5"},
                        "{\"s\":\"bATEST\"}\n{\"s\":\"" + big + "\"}\n{\"s\":\"bATEST\"}\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 3);
  EXPECT_TRUE(o.out.starts_with(kDigest) && o.out.ends_with(std::string(kDigest) + "\n"));

  // Many records, more output than one buffer holds: every line in order.
  std::string input;
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    const std::string text = std::to_string(i) + std::string(100, '.');
    input += "{\"s\":\"" + text + "\"}\n";
    expected += text + "\n";
  }
  EXPECT_EQ(run({"-l", "index:s"}, input), ok(expected));
}

TEST(Lines, FlushesWhenTheInputWouldWait) {
  // The second record is written only after the first one's result has arrived, on one thread
  // and on several.
  for (const char* jobs : {"1", "4"}) {
    Process p({"-l", "-j", jobs, "index:s"});
    p.write("{\"s\":\"first\"}\n");
    EXPECT_EQ(p.readLines(1), "first\n") << jobs;
    p.write("{\"s\":\"second\"}\n");
    EXPECT_EQ(p.finish(), ok("first\nsecond\n")) << jobs;
  }
}

TEST(Lines, SeveralThreadsWriteWhatOneWrites) {
  std::string input;
  for (int i = 0; i < 20000; ++i) {
    input += i % 7 == 3    ? "{}\n"
             : i % 11 == 5 ? "oops\n"
                           : "{\"s\":\"R" + std::to_string(i) + "\"}\n";
  }
  const Outcome one = run({"-l", "-j", "1", "index:s | strtolower"}, input);
  EXPECT_EQ(one.status, 1);
  for (const char* jobs : {"-j2", "--jobs=3", "-j16"}) {
    EXPECT_EQ(run({"-l", jobs, "index:s | strtolower"}, input), one) << jobs;
  }
  EXPECT_EQ(run({"-l", "index:s | strtolower"}, input), one);  // the default, as many as cores
}

// Under a limit on the address space or the data, threads whose stacks and heaps would take
// what the records need are not started: the run does what one thread does instead of running
// out of memory.
TEST(OutOfMemory, ThreadsTakeNoMoreMemoryThanTheLimitsLeave) {
  if (kReservesAddressSpace) GTEST_SKIP() << "a sanitizer cannot run under a small RLIMIT_AS";
  std::string input;
  for (int i = 0; i < 100000; ++i) {
    input += i % 7 == 3 ? "oops\n" : "{\"s\":\"R" + std::to_string(i) + "\"}\n";
  }
  const auto runLimited = [&input](const char* jobs, int resource, rlim_t limit) {
    Process p({"-l", jobs, "index:s | strtolower"}, Stdout::kPipe, limit, {}, resource);
    p.write(input);
    return p.finish();
  };
  for (const auto& [resource, limit] :
       {std::pair{RLIMIT_AS, rlim_t{96} << 20}, std::pair{RLIMIT_DATA, rlim_t{64} << 20}}) {
    const Outcome one = runLimited("-j1", resource, limit);
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 100000);
    for (const char* jobs : {"-j2", "-j4", "-j16"}) {
      EXPECT_EQ(runLimited(jobs, resource, limit), one) << jobs << " under limit " << resource;
    }
  }
}

// Records whose output is far larger than their lines: a chunk of 256 KiB of them would make
// some 350 MB here, but the threads hold only a bounded part of it at a time.
TEST(OutOfMemory, ThreadsHoldABoundedPartOfTheOutput) {
  if (kReservesAddressSpace) GTEST_SKIP() << "a sanitizer cannot run under a small RLIMIT_AS";
  constexpr rlim_t kLimit = rlim_t{640} << 20;  // room for two workers and the writer
  std::string input;
  for (int i = 0; i < 300000; ++i) input += "{}\n";
  for (const char* jobs : {"-j1", "-j2", "-j4"}) {
    EXPECT_EQ(run({"-l", jobs, "static:a | strrepeat:4000"}, input, Stdout::kDevNull, kLimit),
              ok(""))
        << jobs;
  }
}

TEST(OutOfMemory, FailsTheRecordOrTheEvaluationWithAMessage) {
  if (kReservesAddressSpace) GTEST_SKIP() << "a sanitizer cannot run under a small RLIMIT_AS";
  // Under 128 MiB of address space a line of 160 MiB cannot be held, whatever the tool's own
  // size; the record after it needs little.
  constexpr rlim_t kLimit = rlim_t{128} << 20;
  const std::string input = std::string(std::size_t{160} << 20, 'x') + "\n{\"a\":\"ok\"}\n";
  EXPECT_EQ(run({"-l", "index:a"}, input, Stdout::kPipe, kLimit),
            (Outcome{1, "<nil>\nok\n", "line 1: error: out of memory\n"}));
  // The same line as a dataset is refused at its first byte, without reading it whole; and an
  // evaluation that needs more than there is.
  EXPECT_EQ(run({"-d", "-", "index:a"}, input, Stdout::kPipe, kLimit),
            (Outcome{2, "", "pipette: standard input: json: invalid character 'x' at offset 0\n"}));
  EXPECT_EQ(run({"static:ab | strrepeat:100000000"}, "", Stdout::kPipe, kLimit),
            (Outcome{1, "", "error: out of memory\n"}));
  // A result of 80 MB may be made, but not also its copy in the output buffer: no part of it
  // (not even the kind before it) reaches standard output.
  EXPECT_EQ(run({"-k", "static:ab | strrepeat:40000000"}, "", Stdout::kPipe, kLimit),
            (Outcome{1, "", "error: out of memory\n"}));
}

// A --set that runs out of memory fails as one that fails otherwise: the line is written as it
// was read (straight from where it was read: there may be no room for a copy), or dropped with
// --strict-set; the run goes on with the next record. Under these limits a record of 10 MB can be
// read and its --set evaluated, but not always spliced as well.
TEST(OutOfMemory, ASetThatRunsOutWritesTheLineUnchanged) {
  if (kReservesAddressSpace) GTEST_SKIP() << "a sanitizer cannot run under a small RLIMIT_AS";
  const std::string value(std::size_t{10} << 20, 'a');
  const std::string record = "{\"s\":\"" + value + "\"}";
  const std::string set =
      "{\"s\":\"" + value + "\",\"h\":\"" + std::string(value.size(), 'A') + "\"}";
  const std::string input = record + "\n" + record + "\n" + record + "\n";
  for (const rlim_t limit : {rlim_t{84} << 20, rlim_t{88} << 20}) {
    for (const char* jobs : {"-j1", "-j4"}) {
      SCOPED_TRACE(::testing::Message() << jobs << " under " << (limit >> 20) << " MiB");
      const Outcome o =
          run({"-l", jobs, "--set", "h=index:s | toupper"}, input, Stdout::kPipe, limit);
      EXPECT_LE(o.status, 1) << o.err;
      std::size_t lines = 0;
      for (std::size_t start = 0, end; (end = o.out.find('\n', start)) != std::string::npos;
           start = end + 1, ++lines) {
        const std::string_view line = std::string_view(o.out).substr(start, end - start);
        EXPECT_TRUE(line == record || line == set)
            << "line " << lines + 1 << ": " << line.substr(0, 20) << "..."
            << line.substr(line.size() - 20);
      }
      EXPECT_EQ(lines, 3U) << o.err;
      const std::size_t unchanged = static_cast<std::size_t>(
          std::count(o.err.begin(), o.err.end(), '\n'));  // one message each
      EXPECT_EQ(o.out.size(),
                3 * (record.size() + 1) + (3 - unchanged) * (set.size() - record.size()))
          << o.err;
    }
  }
}

TEST(Output, ClosedPipeEndsQuietlyOtherWriteFailuresDoNot) {
  std::string input;
  for (int i = 0; i < 5000; ++i) input += "{\"s\":\"AtEst\"}\n";
  EXPECT_EQ(run({"-l", "index:s"}, input, Stdout::kClosedPipe), ok(""));
  EXPECT_EQ(run({"static:a"}, "", Stdout::kClosedPipe), ok(""));
  EXPECT_EQ(
      run({"static:a"}, "", Stdout::kDevFull),
      (Outcome{2, "", "pipette: cannot write to standard output: No space left on device\n"}));
  EXPECT_EQ(
      run({"-l", "index:s"}, input, Stdout::kDevFull),
      (Outcome{2, "", "pipette: cannot write to standard output: No space left on device\n"}));
}

// A message about a value of 300 MB shows its first kilobyte and its length: a short line, not
// one four times the value's size.
TEST(LongValues, MessagesShowTheirStartAndLength) {
  const Outcome o = run({"static:\"\x01\" | strrepeat:300000000 | tointeger"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_LT(o.err.size(), 5000U);
  std::string start;
  for (int i = 0; i < 1024; ++i) start += "\\x01";
  EXPECT_EQ(o.err, "error: parsing integer \"" + start +
                       "\"... (300000000 bytes): invalid syntax\n"
                       "  static:\"\\x01\" | strrepeat:300000000 | tointeger\n"
                       "                                        ^~~~~~~~~\n");
}

TEST(Commands, ListsEveryWordWithTheKindsThatServeIt) {
  const Outcome o = run({"--commands"});
  ASSERT_EQ(o.status, 0);
  ASSERT_EQ(o.err, "");
  std::vector<std::string> rows;
  for (std::size_t start = 0, end; (end = o.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    rows.push_back(o.out.substr(start, end - start));
  }
  for (const pipette::data::CommandGroup& group : pipette::data::commandGroups()) {
    const std::string key = std::to_string(group.key);
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const std::string& r) {
      const std::size_t first = r.find_first_not_of(' ');
      return r.compare(first, key.size() + 1, key + " ") == 0;
    });
    ASSERT_NE(row, rows.end()) << "no row for key " << key;
    EXPECT_NE(row->find(" " + std::string(group.name) + " "), std::string::npos) << *row;
    for (const std::string_view word : group.words) {
      EXPECT_NE(row->find(" " + std::string(word) + " "), std::string::npos)
          << word << " missing in: " << *row;
    }
    EXPECT_TRUE(row->ends_with("  " + std::string(group.servedBy))) << *row;
  }
}

}  // namespace
